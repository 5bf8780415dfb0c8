/*
 * Drives a TabLoop with no main window around it and checks what its getters, widgets and signals
 * report. Each test builds its own page, and LoopControls then finds the widgets inside it, so no
 * state passes from one test to the next. Input goes in through widget clicks and edits or through
 * the page's setters. Tests that ask about visibility or click by coordinates show the page first.
 */
#include <QtTest>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "ui/widgets/combo_no_wheel.h"
#include "ui/pages/loop_page.h"
#include "ui/widgets/window_metrics.h"
#include "ui_helpers.h"

// The loop page on its own: it shows and answers, the window decides.
namespace {

// Builds a list entry in memory. The path is only text under /m/, and the tests here need no such
// file on disk.
LoopMediaItem item(const QString &name, double duration, bool audio_only)
{
    LoopMediaItem it;
    it.path = "/m/" + name;
    it.name = name;
    it.duration = duration;
    it.is_audio_only = audio_only;
    return it;
}

// The page's controls as a user finds them: by their labels, or the one of their kind.
struct LoopControls {
    // Fills the pointers by searching a finished page, so the page must be built before this
    // object.
    explicit LoopControls(const TabLoop &page)
        : btn_add_video(ui_test::add_button_of(&page)),
          chk_mute_audio(ui_test::control_labelled<QCheckBox>(&page, QStringLiteral("Mute Audio (hilangkan suara dari video)"))),
          radio_loop_audio(ui_test::control_labelled<QRadioButton>(&page, QStringLiteral("Loop Audio"))),
          radio_target_count(ui_test::control_labelled<QRadioButton>(&page, QStringLiteral("Jumlah ulang siklus"))),
          radio_target_preset(ui_test::control_labelled<QRadioButton>(&page, QStringLiteral("Preset durasi"))),
          radio_target_custom(ui_test::control_labelled<QRadioButton>(&page, QStringLiteral("Durasi kustom (HH:MM:SS)"))),
          spin_cycle_repeat(ui_test::only_child<QSpinBox>(&page)),
          cmb_target(ui_test::only_child<QComboBox>(&page)),
          table(ui_test::list_of(&page))
    {
        // A spin box holds a QLineEdit of its own, so a plain search by type would also return
        // that inner editor. Skipping edits whose parent is a QAbstractSpinBox leaves the
        // free-standing duration field.
        for (QLineEdit *edit : page.findChildren<QLineEdit *>())
            if (!qobject_cast<QAbstractSpinBox *>(edit->parent()))
                edit_custom_duration = edit;
    }

    // The page owns these widgets. The pointers are valid only while it lives, which is why the
    // tests declare the page before the controls.
    QPushButton *btn_add_video;
    QCheckBox *chk_mute_audio;
    QRadioButton *radio_loop_audio;
    QRadioButton *radio_target_count;
    QRadioButton *radio_target_preset;
    QRadioButton *radio_target_custom;
    QSpinBox *spin_cycle_repeat;
    QComboBox *cmb_target;
    QTableWidget *table;
    // Set in the constructor body rather than the initialiser list, so it needs a null default for
    // a page where the search matches nothing.
    QLineEdit *edit_custom_duration = nullptr;
};

} // namespace

class TestTabLoop : public QObject {
    Q_OBJECT

private slots:
    void starts_in_video_mode_with_the_repeat_target()
    {
        TabLoop page;
        const LoopControls c(page);
        // isVisible() is true only when the ancestors are shown as well, so the mute box check
        // below depends on this.
        page.show();
        QCOMPARE(page.current_loop_mode(), TabLoop::MODE_VIDEO);
        QCOMPARE(c.btn_add_video->text(), QStringLiteral("Tambah File Video\u2026"));
        QVERIFY(c.chk_mute_audio->isVisible());
        QVERIFY(!page.is_mute_audio());
        QCOMPARE(page.target_kind(), LoopTarget::Count);
        QCOMPARE(page.loop_cycle_repeat_count(), 10);
        QVERIFY(c.spin_cycle_repeat->isEnabled());
        QVERIFY(!c.cmb_target->isEnabled());
        QVERIFY(!c.edit_custom_duration->isEnabled());
        QCOMPARE(c.cmb_target->count(), 20);
        QCOMPARE(c.cmb_target->itemText(2), QStringLiteral("1 jam 30 menit"));
        QCOMPARE(page.preset_duration_seconds(), 1800);
        QCOMPARE(c.table->columnCount(), 4);
        QCOMPARE(c.table->horizontalHeaderItem(3)->text(), QStringLiteral("Aksi"));
        QCOMPARE(c.table->columnWidth(3), 100);
        QCOMPARE(c.table->objectName(), QStringLiteral("vandrelFileTable"));
        QCOMPARE(c.edit_custom_duration->placeholderText(), QStringLiteral("00:45:00"));
    }

    // Audio mode hides the mute box and a box left checked no longer counts; putting the mode
    // back from the window does not look like a user's click.
    void mode_switches()
    {
        TabLoop page;
        const LoopControls c(page);
        page.show();
        // Attached before the first click so that the count covers the whole test.
        QSignalSpy clicks(&page, &TabLoop::mode_clicked);
        c.chk_mute_audio->setChecked(true);
        QVERIFY(page.is_mute_audio());

        c.radio_loop_audio->click();
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(page.current_loop_mode(), TabLoop::MODE_AUDIO);
        QCOMPARE(c.btn_add_video->text(), QStringLiteral("Tambah File Audio\u2026"));
        QVERIFY(!c.chk_mute_audio->isVisible());
        QVERIFY(!page.is_mute_audio());

        // The spy count stays at 1 after this call: the setter updates the label and the mute box
        // but emits no mode_clicked.
        page.set_loop_mode(TabLoop::MODE_VIDEO);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(c.btn_add_video->text(), QStringLiteral("Tambah File Video\u2026"));
        QVERIFY(c.chk_mute_audio->isVisible());
        // The box kept its check mark while hidden, so going back to video mode makes it count
        // again without another click.
        QVERIFY(page.is_mute_audio());
    }

    // Exactly the chosen target's input is enabled; the others keep their values.
    void target_kinds()
    {
        TabLoop page;
        const LoopControls c(page);
        // A value other than the starting 10, so the last check can tell a kept value from a reset
        // one.
        c.spin_cycle_repeat->setValue(7);
        c.radio_target_preset->click();
        QCOMPARE(page.target_kind(), LoopTarget::Preset);
        QVERIFY(c.cmb_target->isEnabled());
        QVERIFY(!c.spin_cycle_repeat->isEnabled());
        // Index 2 is the "1 jam 30 menit" entry: 1 * 3600 + 30 * 60 = 5400 seconds.
        c.cmb_target->setCurrentIndex(2);
        QCOMPARE(page.preset_duration_seconds(), 5400);

        c.radio_target_custom->click();
        QCOMPARE(page.target_kind(), LoopTarget::Custom);
        QVERIFY(c.edit_custom_duration->isEnabled());
        QVERIFY(!c.cmb_target->isEnabled());
        // Spaces and a tab around the time check that the page hands back trimmed text.
        c.edit_custom_duration->setText(QStringLiteral("  01:30:00 \t"));
        QCOMPARE(page.custom_duration_text(), QStringLiteral("01:30:00"));

        c.radio_target_count->click();
        QCOMPARE(page.loop_cycle_repeat_count(), 7);
        QCOMPARE(page.preset_duration_seconds(), 5400);
    }

    void rows_and_preview_clicks()
    {
        TabLoop page;
        const LoopControls c(page);
        page.resize(700, 500);
        page.show();
        // The clicks below aim at cell positions, which need a window that is laid out and on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy previewed(&page, &TabLoop::preview_clicked);
        // 75.4 seconds is shown as 00:01:15, with the fraction dropped, and 3600 as 01:00:00. The
        // audio flag selects the [Audio] or [Video] prefix.
        page.set_items({item("clip.mp4", 75.4, false), item("song.mp3", 3600, true)});
        QCOMPARE(c.table->rowCount(), 2);
        const QStringList expected{"1", "[Video] clip.mp4", "00:01:15", "Preview",
                                   "2", "[Audio] song.mp3", "01:00:00", "Preview"};
        QStringList shown;
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 4; ++col)
                shown << c.table->item(r, col)->text();
        QCOMPARE(shown, expected);
        QVERIFY(!(c.table->item(0, 1)->flags() & Qt::ItemIsEditable));
        QVERIFY(c.table->item(0, 1)->toolTip().isEmpty());
        QCOMPARE(c.table->rowHeight(1), loop_table_row_height());

        // visualRect() answers in viewport coordinates, so the click must go to the viewport and
        // not to the table itself.
        const QRect name = c.table->visualRect(c.table->model()->index(1, 1));
        QTest::mouseClick(c.table->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
        QCOMPARE(previewed.count(), 0);
        const QRect preview = c.table->visualRect(c.table->model()->index(1, 3));
        QTest::mouseClick(c.table->viewport(), Qt::LeftButton, Qt::NoModifier, preview.center());
        // Only the click in column 3 counted. The signal carries the zero-based row, so the row
        // numbered "2" on screen arrives as 1.
        QCOMPARE(previewed.count(), 1);
        QCOMPARE(previewed.at(0).at(0).toInt(), 1);

        page.set_items({});
        QCOMPARE(c.table->rowCount(), 0);
    }
};

QTEST_MAIN(TestTabLoop)
#include "tst_tab_loop.moc"
