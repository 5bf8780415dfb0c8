/*
 * Builds lists of one-letter items, so a whole order reads as a short string such as "ACB". The
 * table-driven test applies one operation per row to a fresh "ABC" and compares both the resulting
 * order and the rows carried by the `changed` signals. The other tests cover an empty append, a
 * shuffle and the dispatch of `visit` by kind.
 */
#include <QtTest>

#include "core/media/item_list.h"

// The list model the four pages show: each change is said once with the row to make current,
// and a change that changes nothing says nothing (the page would lose its selection for no
// reason).
namespace {

QList<VideoItem> named(const QString &letters)
{
    QList<VideoItem> list;
    for (const QChar c : letters) {
        VideoItem item;
        item.name = QString(c);
        list << item;
    }
    return list;
}

// Inverse of `named` as long as each name is one letter.
QString letters(const ItemList<VideoItem> &list)
{
    QString out;
    for (const VideoItem &item : list.items())
        out += item.name;
    return out;
}

// Names the list method a table row calls; the switch in `changes` maps each value to its call.
enum class Op { Remove, Move, MoveToTop, MoveToBottom, Reorder, Clear, Append };

} // namespace

// Lets a QVariant hold an Op, which is how test columns carry it; the macro must stand outside the
// namespace.
Q_DECLARE_METATYPE(Op)

class TestItemList : public QObject {
    Q_OBJECT

private slots:
    void changes_data()
    {
        QTest::addColumn<Op>("op");
        // `a` is the row acted on; `b` is the step for Move and the drop position for Reorder.
        // Operations that need neither carry 0.
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("after");
        // -1 means no row becomes current; an empty list means no signal at all.
        QTest::addColumn<QList<int>>("said");   // the rows of each `changed`

        QTest::newRow("remove middle") << Op::Remove << 1 << 0 << "AC" << QList<int>{-1};
        QTest::newRow("remove without a row") << Op::Remove << -1 << 0 << "ABC" << QList<int>{};
        QTest::newRow("remove past the end") << Op::Remove << 3 << 0 << "ABC" << QList<int>{};
        QTest::newRow("up") << Op::Move << 2 << -1 << "ACB" << QList<int>{1};
        QTest::newRow("down") << Op::Move << 0 << 1 << "BAC" << QList<int>{1};
        QTest::newRow("first cannot go up") << Op::Move << 0 << -1 << "ABC" << QList<int>{};
        QTest::newRow("last cannot go down") << Op::Move << 2 << 1 << "ABC" << QList<int>{};
        QTest::newRow("to top") << Op::MoveToTop << 2 << 0 << "CAB" << QList<int>{0};
        QTest::newRow("to bottom") << Op::MoveToBottom << 0 << 0 << "BCA" << QList<int>{2};
        QTest::newRow("to bottom without a row") << Op::MoveToBottom << -1 << 0 << "ABC" << QList<int>{};
        // The drop position counts gaps before the item is taken out: gap 3 lies below C, so A
        // ends in row 2.
        QTest::newRow("drag first below last") << Op::Reorder << 0 << 3 << "BCA" << QList<int>{2};
        // Gap 2 is directly below row 1, so B stays where it is.
        QTest::newRow("drag onto itself") << Op::Reorder << 1 << 2 << "ABC" << QList<int>{};
        QTest::newRow("clear") << Op::Clear << 0 << 0 << "" << QList<int>{-1};
        QTest::newRow("append") << Op::Append << 0 << 0 << "ABCD" << QList<int>{-1};
    }

    void changes()
    {
        QFETCH(Op, op);
        QFETCH(int, a);
        QFETCH(int, b);
        ItemList<VideoItem> list;
        list.set(named("ABC"));
        // Created after `set`, so filling the list is not counted.
        QSignalSpy changed(&list, &ItemListSignals::changed);
        switch (op) {
        case Op::Remove: list.remove(a); break;
        case Op::Move: list.move(a, b); break;
        case Op::MoveToTop: list.move_to_end(a, ListEnd::Top); break;
        case Op::MoveToBottom: list.move_to_end(a, ListEnd::Bottom); break;
        case Op::Reorder: list.reorder(a, b); break;
        case Op::Clear: list.clear(); break;
        case Op::Append: list.append(named("D")); break;
        }
        QTEST(letters(list), "after");
        QList<int> said;
        for (const QList<QVariant> &args : changed)
            said << args.at(0).toInt();
        QTEST(said, "said");
    }

    // An empty append is no change; shuffling keeps every record.
    void append_nothing_and_shuffle()
    {
        ItemList<VideoItem> list;
        list.set(named("ABCDEF"));
        QSignalSpy changed(&list, &ItemListSignals::changed);
        list.append({});
        QCOMPARE(changed.count(), 0);
        // The fixed seed makes each run shuffle alike.
        QRandomGenerator rng(7);
        list.shuffle(rng);
        QCOMPARE(changed.count(), 1);
        // Sorting removes the order from the comparison, so just a lost or doubled letter fails.
        QString sorted = letters(list);
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, QStringLiteral("ABCDEF"));
    }

    // Each kind reaches its own list.
    void visit_by_kind()
    {
        MediaLists lists;
        lists.audio.set({AudioItem{}, AudioItem{}});
        lists.loop.set({LoopMediaItem{}});
        QList<int> sizes;
        // The sizes follow this order of kinds; the unequal counts 2 and 1 would expose swapped
        // lists.
        for (const ListKind kind : {ListKind::Video, ListKind::Audio, ListKind::Backsound, ListKind::Loop})
            lists.visit(kind, [&](const auto &list) { sizes << list.size(); });
        QCOMPARE(sizes, QList<int>({0, 2, 0, 1}));
    }
};

QTEST_GUILESS_MAIN(TestItemList)
#include "tst_item_list.moc"
