#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <utility>

// The order operations of the window's item lists (clips, audio tracks, background music,
// loop media), as plain functions over any list: the window calls them and then refreshes
// the page, the tests call them directly. Each returns the row to make current afterwards,
// or -1 when the list did not change (nothing to select, nothing to refresh).

// Moves the item at `row` one place up (step -1) or down (step 1). Nothing happens without a
// current row or past either end.
template <typename T>
int move_item(QList<T> &list, int row, int step)
{
    if (row < 0 || row >= list.size())
        return -1;
    const int new_row = row + step;
    if (new_row < 0 || new_row >= list.size() || new_row == row)
        return -1;
    std::swap(list[row], list[new_row]);
    return new_row;
}

// The two ends of a list an item can be moved to.
enum class ListEnd { Top, Bottom };

// Moves the item at `row` to the first or the last place.
template <typename T>
int move_item_to_boundary(QList<T> &list, int row, ListEnd boundary)
{
    const bool top = boundary == ListEnd::Top;
    if (row < 0 || row >= list.size())
        return -1;
    T item = list.takeAt(row);
    if (top) {
        list.prepend(std::move(item));
        return 0;
    }
    list.append(std::move(item));
    return int(list.size()) - 1;
}

// Moves the item at `from_row` to the insertion index `to_row`, counted in the list before the
// move (a drop on the upper half of row r inserts at r, on its lower half at r + 1, below the
// last row at the list's length). An index past the end counts as the end; dropping an item
// just above or just below itself changes nothing.
template <typename T>
int reorder_by_drag(QList<T> &list, int from_row, int to_row)
{
    const int n = int(list.size());
    if (from_row < 0 || from_row >= n)
        return -1;
    to_row = std::clamp(to_row, 0, n);
    if (to_row == from_row || to_row == from_row + 1)
        return -1;
    T item = list.takeAt(from_row);
    if (to_row > from_row)
        --to_row;
    list.insert(to_row, std::move(item));
    return to_row;
}

// Fisher-Yates shuffle with the given random source (uniform over all orders).
template <typename T>
void shuffle_items(QList<T> &list, QRandomGenerator &rng)
{
    for (int i = int(list.size()) - 1; i > 0; --i) {
        const int j = int(rng.bounded(quint32(i + 1)));
        if (j != i)
            std::swap(list[i], list[j]);
    }
}
