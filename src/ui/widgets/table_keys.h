#pragma once

#include <functional>

class QAbstractButton;
class QTableWidget;

// Keys of a file table as keyboard users expect them: Tab and Shift+Tab leave the table instead
// of walking its cells, Delete does what the page's remove button does (nothing while it is
// disabled), and Enter or Return previews the current row.
void install_file_table_keys(QTableWidget *table, QAbstractButton *remove_button, std::function<void(int row)> preview);
