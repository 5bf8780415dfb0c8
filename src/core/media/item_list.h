#pragma once

#include <QList>
#include <QObject>
#include <QRandomGenerator>

#include "core/base/list_ops.h"
#include "core/media/media_models.h"

// The part of an item list that signals: a template cannot carry Q_OBJECT itself.
class ItemListSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The records changed. `current` is the row that should be current afterwards; -1 when the
    // change selects nothing in particular (a whole list set, an append, a removal, a clear).
    void changed(int current);
};

// One of the window's item lists: its records in order and every change the pages offer, each
// applied with the list operations. A move that moves nothing says nothing, so a page does not
// refill for a button pressed at the list's end; a list set, cleared or shuffled always says so.
template <typename Item>
class ItemList : public ItemListSignals {
public:
    using ItemListSignals::ItemListSignals;

    const QList<Item> &items() const { return _items; }
    int size() const { return int(_items.size()); }
    bool isEmpty() const { return _items.isEmpty(); }
    const Item &at(int row) const { return _items.at(row); }

    void set(const QList<Item> &items)
    {
        _items = items;
        emit changed(-1);
    }
    void append(const QList<Item> &items)
    {
        if (items.isEmpty())
            return;
        _items += items;
        emit changed(-1);
    }
    bool remove(int row)
    {
        if (row < 0 || row >= _items.size())
            return false;
        _items.removeAt(row);
        emit changed(-1);
        return true;
    }
    void clear()
    {
        _items.clear();
        emit changed(-1);
    }
    // The row at `row` one place up (-1) or down (1).
    bool move(int row, int step) { return _changed_to(move_item(_items, row, step)); }
    bool move_to_end(int row, ListEnd end) { return _changed_to(move_item_to_boundary(_items, row, end)); }
    // A drag of `from_row` to the insertion index `to_row` (see reorder_by_drag).
    bool reorder(int from_row, int to_row) { return _changed_to(reorder_by_drag(_items, from_row, to_row)); }
    void shuffle(QRandomGenerator &rng)
    {
        shuffle_items(_items, rng);
        emit changed(-1);
    }

private:
    bool _changed_to(int current)
    {
        if (current < 0)
            return false;
        emit changed(current);
        return true;
    }

    QList<Item> _items;
};

// The four lists, one of each kind.
struct MediaLists {
    ItemList<VideoItem> video;
    ItemList<AudioItem> audio;
    ItemList<BacksoundItem> backsound;
    ItemList<LoopMediaItem> loop;

    // Calls `f` with the list of `kind` (each list has its own item type).
    template <typename F>
    void visit(ListKind kind, F &&f)
    {
        switch (kind) {
        case ListKind::Video: f(video); break;
        case ListKind::Audio: f(audio); break;
        case ListKind::Backsound: f(backsound); break;
        case ListKind::Loop: f(loop); break;
        }
    }
};
