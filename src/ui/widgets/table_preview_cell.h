#pragma once

#include <QString>

class QTableWidgetItem;

inline const QString PREVIEW_LABEL = QStringLiteral("Preview");

// The clickable "Preview" text of a table's action column: a plain cell, so it sits on the
// same baseline as the other cells of its row. A new item on every call.
QTableWidgetItem *make_preview_item();
