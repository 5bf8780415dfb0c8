/*
 * Turns key presses on a file table into its page's actions, through an event filter that the
 * table owns and that is deleted with it. Keys it does not handle go on to the table.
 */
#include "ui/widgets/table_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>
#include <QTableWidget>

namespace {

class FileTableKeys : public QObject {
public:
    FileTableKeys(QTableWidget *table, QAbstractButton *remove_button, std::function<void(int)> preview)
        : QObject(table), _table(table), _remove(remove_button), _preview(std::move(preview))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _table || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out, so the keypad's Enter and Delete work too; with Shift,
        // Ctrl or Alt held, the key stays with the table.
        if (key->modifiers() & ~(Qt::KeypadModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Delete:
            if (_remove && _remove->isEnabled())
                _remove->click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (_preview && _table->currentRow() >= 0)
                _preview(_table->currentRow());
            return true;
        default:
            return false;
        }
    }

private:
    QTableWidget *_table;
    // Becomes null when the button is deleted before the table, which eventFilter() checks before
    // it clicks.
    QPointer<QAbstractButton> _remove;
    std::function<void(int)> _preview;
};

} // namespace

void install_file_table_keys(QTableWidget *table, QAbstractButton *remove_button, std::function<void(int row)> preview)
{
    table->setTabKeyNavigation(false);
    table->installEventFilter(new FileTableKeys(table, remove_button, std::move(preview)));
}
