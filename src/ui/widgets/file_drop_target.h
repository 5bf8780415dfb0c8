#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QWidget;

// Lets a page take files dragged from a file manager. The page's children that handle drags of
// their own (a table's row moves) keep them: only what they refuse reaches the page. A drag is
// accepted only when `accepts` says the window would take some of its files now, so the cursor
// shows a refusal otherwise.
class FileDropTarget : public QObject {
    Q_OBJECT
public:
    FileDropTarget(QWidget *page, std::function<bool(const QList<QUrl> &)> accepts);

signals:
    void files_dropped(const QList<QUrl> &urls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool(const QList<QUrl> &)> _accepts;
};
