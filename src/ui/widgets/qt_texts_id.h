#pragma once

#include <QTranslator>

// Qt's own texts (standard buttons, the message box's details button, the file dialogs, the
// context menus of text fields) in Indonesian. Qt ships no Indonesian translation of qtbase, and
// an English "Show Details..." or "Cancel" among Indonesian texts is the first thing users notice.
class IndonesianQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *source_text, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Installs one IndonesianQtTexts on the application (idempotent).
void install_indonesian_qt_texts();
