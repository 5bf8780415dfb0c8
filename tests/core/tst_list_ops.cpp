/*
 * Checks the list-editing templates by spelling lists as strings of letters, so expected and
 * actual orders compare as plain text. Each table row from operations_data() reaches operations(),
 * which passes it through apply() once per record type. There named() builds a fresh list, one
 * operation edits it in place and returns the row to select, and letters() reads the order back.
 * shuffle() reuses both helpers with its own fixed-seed generators.
 */
#include <QtTest>

#include "core/base/list_ops.h"
#include "core/media/media_models.h"

// The list operations are templates: every row below runs against all four record types, so
// a specialisation that differs for one list would show here.
namespace {

template <typename T>
QList<T> named(const QString &letters)
{
    QList<T> list;
    for (const QChar c : letters) {
        T item;
        item.name = QString(c);
        item.path = QStringLiteral("/m/") + c;
        list << item;
    }
    return list;
}

// Inverse of named(): joins the names only, so a character's position is its row. Paths are not
// compared.
template <typename T>
QString letters(const QList<T> &list)
{
    QString out;
    for (const T &item : list)
        out += item.name;
    return out;
}

enum class Op { Move, Boundary, Drag };

// Applies the operation to a list of each record type; they must all agree.
struct Outcome {
    QString order;
    // No table row expects -2, so an outcome that was never filled in cannot match.
    int current = -2;
};

// `a` is the row to move. `b` is the step for Move and the insertion index for Drag; Boundary
// ignores it. Only Boundary reads `boundary`, and any text but "top" means the bottom.
template <typename T>
Outcome apply(Op op, const QString &start, int a, int b, const QString &boundary)
{
    QList<T> list = named<T>(start);
    int current = -1;
    switch (op) {
    case Op::Move:
        current = move_item(list, a, b);
        break;
    case Op::Boundary:
        current = move_item_to_boundary(list, a, boundary == QLatin1String("top") ? ListEnd::Top : ListEnd::Bottom);
        break;
    case Op::Drag:
        current = reorder_by_drag(list, a, b);
        break;
    }
    return {letters(list), current};
}

} // namespace

// Lets QtTest store an Op in a table column. The macro specialises a Qt template, so it must stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Op)

class TestListOps : public QObject {
    Q_OBJECT

private slots:
    void operations_data()
    {
        // Values in each row are streamed in this column order, and QFETCH finds them by these
        // names and types.
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("a");            // row / from_row
        QTest::addColumn<int>("b");            // step / to_row
        QTest::addColumn<QString>("boundary");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("current");      // -1: unchanged, nothing selected

        QTest::newRow("up one") << Op::Move << "ABCD" << 2 << -1 << "" << "ACBD" << 1;
        QTest::newRow("down one") << Op::Move << "ABCD" << 1 << 1 << "" << "ACBD" << 2;
        QTest::newRow("first up: nothing") << Op::Move << "ABCD" << 0 << -1 << "" << "ABCD" << -1;
        QTest::newRow("last down: nothing") << Op::Move << "ABCD" << 3 << 1 << "" << "ABCD" << -1;
        QTest::newRow("no current row") << Op::Move << "ABCD" << -1 << 1 << "" << "ABCD" << -1;
        QTest::newRow("row past the end") << Op::Move << "ABCD" << 4 << -1 << "" << "ABCD" << -1;

        QTest::newRow("last to top") << Op::Boundary << "ABCD" << 3 << 0 << "top" << "DABC" << 0;
        QTest::newRow("first to bottom") << Op::Boundary << "ABCD" << 0 << 0 << "bottom" << "BCDA" << 3;
        QTest::newRow("middle to top") << Op::Boundary << "ABCD" << 2 << 0 << "top" << "CABD" << 0;
        // The order is unchanged, yet the result is row 0 and not -1: a valid row already at its
        // boundary stays selected.
        QTest::newRow("top of the top stays") << Op::Boundary << "ABCD" << 0 << 0 << "top" << "ABCD" << 0;
        QTest::newRow("boundary without a row") << Op::Boundary << "ABCD" << -1 << 0 << "top" << "ABCD" << -1;
        QTest::newRow("boundary of an empty list") << Op::Boundary << "" << 0 << 0 << "bottom" << "" << -1;

        // Insertion indices count in the list before the move.
        QTest::newRow("drag A to 3") << Op::Drag << "ABCD" << 0 << 3 << "" << "BCAD" << 2;
        QTest::newRow("drag D to 0") << Op::Drag << "ABCD" << 3 << 0 << "" << "DABC" << 0;
        // Taking B out of row 1 shifts later items up, so insertion index 4 becomes row 3: ACD,
        // then ACDB.
        QTest::newRow("drag B to the end") << Op::Drag << "ABCD" << 1 << 4 << "" << "ACDB" << 3;
        QTest::newRow("past the end counts as the end") << Op::Drag << "ABCD" << 1 << 99 << "" << "ACDB" << 3;
        QTest::newRow("below zero counts as the start") << Op::Drag << "ABCD" << 2 << -5 << "" << "CABD" << 0;
        // Indices 1 and 2 are the gaps above and below B, so neither drop changes the order.
        QTest::newRow("onto itself") << Op::Drag << "ABCD" << 1 << 1 << "" << "ABCD" << -1;
        QTest::newRow("just below itself") << Op::Drag << "ABCD" << 1 << 2 << "" << "ABCD" << -1;
        QTest::newRow("from a missing row") << Op::Drag << "ABCD" << 4 << 0 << "" << "ABCD" << -1;
    }

    void operations()
    {
        QFETCH(Op, op);
        QFETCH(QString, start);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, boundary);
        QFETCH(QString, order);
        QFETCH(int, current);
        const QList<Outcome> outcomes{apply<VideoItem>(op, start, a, b, boundary),
                                      apply<AudioItem>(op, start, a, b, boundary),
                                      apply<BacksoundItem>(op, start, a, b, boundary),
                                      apply<LoopMediaItem>(op, start, a, b, boundary)};
        for (const Outcome &o : outcomes) {
            QCOMPARE(o.order, order);
            QCOMPARE(o.current, current);
        }
    }

    // A uniform shuffle: a seeded source gives a fixed order, every order of three items
    // appears over many shuffles, and a single item stays.
    void shuffle()
    {
        QRandomGenerator seeded(42);
        QList<VideoItem> videos = named<VideoItem>("ABCDEF");
        shuffle_items(videos, seeded);
        // The first generator has advanced, so replaying its numbers takes a new one with the same
        // seed.
        QRandomGenerator again(42);
        QList<LoopMediaItem> loops = named<LoopMediaItem>("ABCDEF");
        shuffle_items(loops, again);
        QCOMPARE(letters(loops), letters(videos));
        // Sorting a copy shows that no item was lost or duplicated.
        QString sorted = letters(videos);
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, QStringLiteral("ABCDEF"));

        // Shared by all 6000 shuffles; reseeding inside the loop would repeat one order.
        QRandomGenerator rng(7);
        QHash<QString, int> seen;
        for (int i = 0; i < 6000; ++i) {
            QList<AudioItem> three = named<AudioItem>("ABC");
            shuffle_items(three, rng);
            ++seen[letters(three)];
        }
        // The loop below visits only orders that occurred, so a missing one must be caught here.
        // Each of the six is expected about 6000 / 6 = 1000 times, with 150 allowed either way.
        QCOMPARE(seen.size(), 6);
        for (const int count : seen)
            QVERIFY2(count > 850 && count < 1150, qPrintable(QString::number(count)));

        QList<BacksoundItem> one = named<BacksoundItem>("A");
        shuffle_items(one, rng);
        QCOMPARE(letters(one), QStringLiteral("A"));
    }
};

QTEST_GUILESS_MAIN(TestListOps)
#include "tst_list_ops.moc"
