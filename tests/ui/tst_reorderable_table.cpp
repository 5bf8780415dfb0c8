/*
 * Drives the row table with hand-made drag, click and wheel events and compares its signals, its
 * insertion line and its contents with what is expected. The helpers build row data, drag payloads
 * and points in viewport coordinates, and drag_and_drop strings them into the event sequence of
 * one drag. A drop ends in a rows_reordered signal that carries the source row and the insertion
 * position, while the rows stay as they were. Position tests need a table that has been laid out,
 * so make_table fills, shows and waits before it hands the table over. The reorder buttons and the
 * combo box that ignores the wheel are tested here too, without a table.
 */
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

#include "ui/widgets/combo_no_wheel.h"
#include "ui/widgets/reorderable_table.h"
#include "ui/widgets/table_preview_cell.h"
#include "ui/widgets/vandrel_toolbar.h"

namespace {

// Row i carries the number i + 1, so i = 1 gives 2, klip_1.mp4 and 00:00:01. The duration pattern
// has room for one digit, which keeps the text well formed for up to ten rows.
QList<QVariantList> rows_of(int n)
{
    QList<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows << QVariantList{i + 1, QStringLiteral("klip_%1.mp4").arg(i), QStringLiteral("00:00:0%1").arg(i), QString()};
    return rows;
}

// The caller owns the result: drag_and_drop deletes it, while insertion_line keeps it in a
// unique_ptr across several events. The bytes go in unchanged, so a test can also pass text that
// is no row number.
QMimeData *payload(const QByteArray &data)
{
    auto *mime = new QMimeData;
    mime->setData(ReorderableFileTable::ROW_MIME_TYPE, data);
    return mime;
}

// A point in the viewport at a fraction of a row's height (0.25: upper half, 0.75: lower half).
QPoint in_row(const ReorderableFileTable &table, int row, double fraction)
{
    // visualRect answers in viewport coordinates, the same ones the events below use. With rows
    // about 30 pixels high, 0.25 lands some 7 pixels below the top and 0.75 some 22, well clear of
    // the middle where the answer changes.
    const QRect r = table.visualRect(table.model()->index(row, 1));
    return QPoint(r.center().x(), r.top() + int(r.height() * fraction));
}

// Sends the drag events a real drag would, in viewport coordinates; returns whether the drop
// was accepted. `move_first`: a move event comes before the drop (a real drag always has one).
bool drag_and_drop(ReorderableFileTable &table, QMimeData *mime, const QPoint &at, bool move_first = true)
{
    // Item views receive drag events through their viewport, so sending them there needs no
    // conversion of the point.
    QWidget *viewport = table.viewport();
    QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // Without the move event the drop handler has no earlier position to rely on and must work it
    // out from the drop itself.
    if (move_first) {
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The events hold a bare pointer to the payload and sendEvent returns after the handler has
    // run, so the payload can go once the last event has been delivered.
    const bool accepted = drop.isAccepted();
    delete mime;
    return accepted;
}

} // namespace

// The class has no data members and each slot builds its own widgets, so no test depends on what
// an earlier one left behind.
class TestReorderableTable : public QObject {
    Q_OBJECT

    std::unique_ptr<ReorderableFileTable> make_table(int rows)
    {
        auto table = std::make_unique<ReorderableFileTable>();
        // Five rows of 30 pixels take up 150 of the 400, which leaves the empty area that the
        // tests of drops below the last row aim at.
        table->resize(500, 400);
        table->fill_rows(rows_of(rows), 30);
        table->show();
        // Row rectangles and grabbed pixels depend on the finished layout. A timeout gives a
        // warning and the test goes on, because QVERIFY leaves with a plain return and this helper
        // has to return a table.
        if (!QTest::qWaitForWindowExposed(table.get()))
            qWarning("table not exposed");
        return table;
    }

private slots:
    void construction()
    {
        ReorderableFileTable table;
        QCOMPARE(table.objectName(), QStringLiteral("vandrelFileTable"));
        QCOMPARE(table.columnCount(), 4);
        QCOMPARE(table.rowCount(), 0);
        // -1 means that no insertion line is shown; a number from 0 to the row count names the gap
        // it marks.
        QCOMPARE(table.drop_indicator_row(), -1);
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << table.horizontalHeaderItem(c)->text();
        QCOMPARE(headers, QStringList({"No", "Nama File", "Durasi", "Aksi"}));
        QCOMPARE(table.columnWidth(0), 48);
        QCOMPARE(table.columnWidth(2), 92);
        QCOMPARE(table.columnWidth(3), 88);
        // The name column takes whatever width the three fixed columns leave, and names that are
        // still too long lose their middle, which keeps the extension readable.
        QCOMPARE(table.horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
        QCOMPARE(table.textElideMode(), Qt::ElideMiddle);
        QCOMPARE(table.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table.selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!table.verticalHeader()->isVisible());
    }

    void fill_rows_and_the_row_height_floor()
    {
        ReorderableFileTable table;
        // A height of 12 is raised to the floor of 28, while the 40 asked for further down passes
        // through unchanged.
        table.fill_rows(rows_of(3), 12);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.rowHeight(0), 28);
        QCOMPARE(table.item(1, 0)->text(), QStringLiteral("2"));
        QCOMPARE(table.item(1, 1)->text(), QStringLiteral("klip_1.mp4"));
        // The tooltip holds the whole name, since the cell may show it shortened.
        QCOMPARE(table.item(1, 1)->toolTip(), QStringLiteral("klip_1.mp4"));
        QCOMPARE(table.item(1, 2)->text(), QStringLiteral("00:00:01"));
        QCOMPARE(table.item(1, 0)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table.item(1, 1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
        // The label comes from the table itself; the fourth value in the row data does not supply
        // it.
        QCOMPARE(table.item(1, 3)->text(), QStringLiteral("Preview"));
        QVERIFY(!(table.item(1, 1)->flags() & Qt::ItemIsEditable));
        // A second fill replaces the rows instead of adding to them: three become two, not five.
        table.fill_rows(rows_of(2), 40);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.rowHeight(1), 40);
        // A current cell is set first, so that the -1 below shows the empty fill clearing it and
        // not merely a table that never had one.
        table.setCurrentCell(1, 0);
        table.fill_rows({}, 40);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.currentRow(), -1);
    }

    void preview_cell()
    {
        // The item belongs to no table yet, so the test has to free it.
        std::unique_ptr<QTableWidgetItem> item(make_preview_item());
        QCOMPARE(item->text(), PREVIEW_LABEL);
        // The cell can be selected and can start a drag like the rest of its row, but it can be
        // neither edited nor dropped on.
        QCOMPARE(item->flags(), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        QCOMPARE(item->foreground().color(), QColor("#2563eb"));
        QCOMPARE(item->toolTip(), QStringLiteral("Klik untuk preview"));
        QVERIFY(item->font().bold());
        QCOMPARE(item->data(Qt::UserRole).toString(), QStringLiteral("preview"));
    }

    // Only a click on "Preview" reports its row.
    void preview_click_reports_the_row()
    {
        auto table = make_table(3);
        QSignalSpy spy(table.get(), &ReorderableFileTable::preview_clicked);
        const QRect name = table->visualRect(table->model()->index(2, 1));
        // This click lands on a file name. The current row moving to 2 proves that the click
        // arrived, which gives the signal count of 0 its meaning.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(table->currentRow(), 2);
        const QRect preview = table->visualRect(table->model()->index(1, 3));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, preview.center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toInt(), 1);
    }

    void the_drag_payload_is_the_row_number()
    {
        std::unique_ptr<QMimeData> three(ReorderableFileTable::row_mime_data(3));
        // The type is spelled out here instead of using ROW_MIME_TYPE, so a change to that
        // constant makes the test fail.
        QCOMPARE(three->formats(), QStringList{"application/x-vandrel-row"});
        QCOMPARE(three->data("application/x-vandrel-row"), QByteArray("3"));
        std::unique_ptr<QMimeData> twelve(ReorderableFileTable::row_mime_data(12));
        // The row travels as decimal text, so 12 becomes the two bytes "12" and not one binary
        // value.
        QCOMPARE(twelve->data("application/x-vandrel-row"), QByteArray("12"));
    }

    // Where a drop lands: upper half of row r inserts at r, lower half at r + 1, the empty
    // area at the row count; drops that change nothing are accepted but not reported.
    void drop_positions_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("row");          // -1: the empty area below the rows
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("move_first");
        QTest::addColumn<int>("to");           // -1: nothing reported

        // The position counts gaps while the dragged row is still in place: the end of five rows
        // is 5, not 4. Whoever handles the signal must allow for that when moving a row downwards.
        QTest::newRow("row 0 below the last row") << 0 << -1 << 0.0 << true << 5;
        QTest::newRow("row 4 on the upper half of row 1") << 4 << 1 << 0.25 << true << 1;
        // The lower half of row 3 means the gap after it, 3 + 1 = 4.
        QTest::newRow("row 1 on the lower half of row 3") << 1 << 3 << 0.75 << true << 4;
        // Row 2 lies between gaps 2 and 3. This case and the next two name one of those gaps, so
        // the order would not change and no signal is expected.
        QTest::newRow("onto itself") << 2 << 2 << 0.25 << true << -1;
        QTest::newRow("lower half of itself") << 2 << 2 << 0.75 << true << -1;
        QTest::newRow("upper half of the row below") << 2 << 3 << 0.25 << true << -1;
        QTest::newRow("drop without a move event") << 0 << 3 << 0.75 << false << 4;
    }
    void drop_positions()
    {
        QFETCH(int, from);
        QFETCH(int, row);
        QFETCH(double, fraction);
        QFETCH(bool, move_first);
        QFETCH(int, to);
        auto table = make_table(5);
        QSignalSpy spy(table.get(), &ReorderableFileTable::rows_reordered);
        // Row -1 has no rectangle, so the point is taken 5 pixels above the bottom of the
        // viewport, below the last row.
        const QPoint at = row >= 0 ? in_row(*table, row, fraction) : QPoint(100, table->viewport()->height() - 5);
        // Acceptance is required even where nothing is reported; the signal count then tells the
        // two kinds of drop apart.
        QVERIFY(drag_and_drop(*table, payload(QByteArray::number(from)), at, move_first));
        if (to < 0) {
            QCOMPARE(spy.count(), 0);
        } else {
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.first().at(0).toInt(), from);
            QCOMPARE(spy.first().at(1).toInt(), to);
        }
        QCOMPARE(table->drop_indicator_row(), -1);
        QCOMPARE(table->rowCount(), 5);   // the table never reorders itself
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("klip_0.mp4"));
    }

    void bad_payloads_and_foreign_drags_are_refused()
    {
        auto table = make_table(3);
        QSignalSpy spy(table.get(), &ReorderableFileTable::rows_reordered);
        // The table has rows 0 to 2. The three payloads are no number, a row past the end and a
        // negative row, and the target is a valid place, so the refusal must come from the
        // payload.
        QVERIFY(!drag_and_drop(*table, payload("x"), in_row(*table, 0, 0.25)));
        QVERIFY(!drag_and_drop(*table, payload("7"), in_row(*table, 0, 0.25)));
        QVERIFY(!drag_and_drop(*table, payload("-1"), in_row(*table, 0, 0.25)));
        // Files from the file manager: neither accepted nor marked with a line.
        auto *files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile("/tmp/a.mp4")});
        QDragEnterEvent enter(in_row(*table, 1, 0.25), Qt::CopyAction, files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        // The move is sent although the enter was refused, which checks that the move handler
        // draws no line of its own accord.
        QDragMoveEvent move(in_row(*table, 1, 0.25), Qt::CopyAction, files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QCOMPARE(table->drop_indicator_row(), -1);
        delete files;
        QCOMPARE(spy.count(), 0);
    }

    // The violet insertion line follows the pointer and goes when the drag leaves.
    void insertion_line()
    {
        auto table = make_table(3);
        std::unique_ptr<QMimeData> mime(payload("0"));
        const auto move_to = [&](const QPoint &at) {
            QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &move);
        };
        // Paints the viewport into an image and looks at one pixel in its middle column at height
        // y. Each colour channel may differ from 7c3aed by less than 40, which leaves room for
        // blending at the edges of the line.
        const auto line_at = [&](int y) {
            const QImage image = table->viewport()->grab().toImage();
            const QColor c = image.pixelColor(image.width() / 2, y);
            return qAbs(c.red() - 0x7c) < 40 && qAbs(c.green() - 0x3a) < 40 && qAbs(c.blue() - 0xed) < 40;
        };
        QDragEnterEvent enter(in_row(*table, 1, 0.75), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        move_to(in_row(*table, 1, 0.75));
        // The lower half of row 1 gives gap 2, and its line is drawn along the top of row 2.
        QCOMPARE(table->drop_indicator_row(), 2);
        QVERIFY(line_at(table->visualRect(table->model()->index(2, 0)).top()));
        move_to(QPoint(100, table->viewport()->height() - 5));
        QCOMPARE(table->drop_indicator_row(), 3);
        // Gap 3 has no row beneath it to draw on, so its line runs along the bottom of the last
        // row.
        QVERIFY(line_at(table->visualRect(table->model()->index(2, 0)).bottom()));
        QDragLeaveEvent leave;
        QApplication::sendEvent(table->viewport(), &leave);
        QCOMPARE(table->drop_indicator_row(), -1);

        // With no rows the one possible gap is 0, and its line has to appear at the top of the
        // viewport without any row rectangle to go by.
        table->fill_rows({}, 30);
        QDragEnterEvent again(QPoint(100, 50), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &again);
        move_to(QPoint(100, 50));
        QCOMPARE(table->drop_indicator_row(), 0);
        QVERIFY(line_at(2));
    }

    void reorder_tool_buttons()
    {
        QWidget parent;
        const ReorderToolButtons b =
            build_reorder_tool_buttons(&parent, 30, 40, QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        for (QToolButton *button : {b.up, b.down}) {
            QCOMPARE(button->objectName(), QStringLiteral("vandrelToolReorder"));
            QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            // The two heights passed in above, 30 and 40, become the minimum and maximum of both
            // buttons.
            QCOMPARE(button->minimumHeight(), 30);
            QCOMPARE(button->maximumHeight(), 40);
            QCOMPARE(button->minimumWidth(), 96);
            QVERIFY(!button->autoRaise());
        }
        QCOMPARE(b.up->text(), QStringLiteral("Naik"));
        QCOMPARE(b.down->text(), QStringLiteral("Turun"));
        // The lists compare pointers, so the menus must hold the very actions the struct hands
        // out, with the single step before the jump to the end.
        QCOMPARE(b.up->menu()->actions(), (QList<QAction *>{b.up_one, b.to_top}));
        QCOMPARE(b.down->menu()->actions(), (QList<QAction *>{b.down_one, b.to_bottom}));
        QCOMPARE(b.up_one->text(), QStringLiteral("Pindah ke atas"));
        QCOMPARE(b.to_top->text(), QStringLiteral("Pindah paling atas"));
        QCOMPARE(b.down_one->text(), QStringLiteral("Pindah ke bawah"));
        QCOMPARE(b.to_bottom->text(), QStringLiteral("Pindah paling bawah"));
    }

    // The wheel over the combo box leaves the choice alone and ignores the event, which Qt then
    // hands to the parent (the page's scroll area scrolls).
    void wheel_over_a_combo_is_left_to_the_page()
    {
        NoWheelComboBox combo;
        combo.addItems({"a", "b", "c"});
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        const QPoint at = combo.rect().center();
        // A combo box that reacted would go from 0 to 1, back to 0 and to 1 again, so the index 0
        // checked at the end cannot come from steps that cancel out.
        for (const int delta : {-120, 120, -120}) {
            QWheelEvent wheel(at, combo.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // The event starts out accepted, so the refusal checked below must come from the combo
            // box.
            wheel.accept();
            QApplication::sendEvent(&combo, &wheel);
            QVERIFY(!wheel.isAccepted());
        }
        QCOMPARE(combo.currentIndex(), 0);
        // A plain combo box would have changed its choice.
        QComboBox plain;
        plain.addItems({"a", "b", "c"});
        // This is the same event as the first one in the loop. Reaching index 1 shows that such a
        // hand-made event works, so the 0 above is the doing of NoWheelComboBox.
        QWheelEvent down(at, plain.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plain, &down);
        QCOMPARE(plain.currentIndex(), 1);
    }
};

// The macro supplies main with a QApplication; the moc file has to be included after it because
// the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestReorderableTable)
#include "tst_reorderable_table.moc"
