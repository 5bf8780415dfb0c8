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

// The loop page on its own: it shows and answers, the window decides.
namespace {

LoopMediaItem item(const QString &name, double duration, bool audio_only)
{
    LoopMediaItem it;
    it.path = "/m/" + name;
    it.name = name;
    it.duration = duration;
    it.is_audio_only = audio_only;
    return it;
}

} // namespace

class TestTabLoop : public QObject {
    Q_OBJECT

private slots:
    void starts_in_video_mode_with_the_repeat_target()
    {
        TabLoop page;
        page.show();
        QCOMPARE(page.current_loop_mode(), TabLoop::MODE_VIDEO);
        QCOMPARE(page.btn_add_video->text(), QStringLiteral("Tambah File Video\u2026"));
        QVERIFY(page.chk_mute_audio->isVisible());
        QVERIFY(!page.is_mute_audio());
        QCOMPARE(page.target_kind(), LoopTarget::Count);
        QCOMPARE(page.loop_cycle_repeat_count(), 10);
        QVERIFY(page.spin_cycle_repeat->isEnabled());
        QVERIFY(!page.cmb_target->isEnabled());
        QVERIFY(!page.edit_custom_duration->isEnabled());
        QCOMPARE(page.cmb_target->count(), 20);
        QCOMPARE(page.cmb_target->itemText(2), QStringLiteral("1 jam 30 menit"));
        QCOMPARE(page.preset_duration_seconds(), 1800);
        QCOMPARE(page.table->columnCount(), 4);
        QCOMPARE(page.table->horizontalHeaderItem(3)->text(), QStringLiteral("Aksi"));
        QCOMPARE(page.table->columnWidth(3), 100);
        QCOMPARE(page.table->objectName(), QStringLiteral("vandrelFileTable"));
        QCOMPARE(page.edit_custom_duration->placeholderText(), QStringLiteral("00:45:00"));
    }

    // Audio mode hides the mute box and a box left checked no longer counts; putting the mode
    // back from the window does not look like a user's click.
    void mode_switches()
    {
        TabLoop page;
        page.show();
        QSignalSpy clicks(page.mode_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked));
        page.chk_mute_audio->setChecked(true);
        QVERIFY(page.is_mute_audio());

        page.radio_loop_audio->click();
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(page.current_loop_mode(), TabLoop::MODE_AUDIO);
        QCOMPARE(page.btn_add_video->text(), QStringLiteral("Tambah File Audio\u2026"));
        QVERIFY(!page.chk_mute_audio->isVisible());
        QVERIFY(!page.is_mute_audio());

        page.set_loop_mode(TabLoop::MODE_VIDEO);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(page.btn_add_video->text(), QStringLiteral("Tambah File Video\u2026"));
        QVERIFY(page.chk_mute_audio->isVisible());
        QVERIFY(page.is_mute_audio());
    }

    // Exactly the chosen target's input is enabled; the others keep their values.
    void target_kinds()
    {
        TabLoop page;
        page.spin_cycle_repeat->setValue(7);
        page.radio_target_preset->click();
        QCOMPARE(page.target_kind(), LoopTarget::Preset);
        QVERIFY(page.cmb_target->isEnabled());
        QVERIFY(!page.spin_cycle_repeat->isEnabled());
        page.cmb_target->setCurrentIndex(2);
        QCOMPARE(page.preset_duration_seconds(), 5400);

        page.radio_target_custom->click();
        QCOMPARE(page.target_kind(), LoopTarget::Custom);
        QVERIFY(page.edit_custom_duration->isEnabled());
        QVERIFY(!page.cmb_target->isEnabled());
        page.edit_custom_duration->setText(QStringLiteral("  01:30:00 \t"));
        QCOMPARE(page.custom_duration_text(), QStringLiteral("01:30:00"));

        page.radio_target_count->click();
        QCOMPARE(page.loop_cycle_repeat_count(), 7);
        QCOMPARE(page.preset_duration_seconds(), 5400);
    }

    void rows_and_preview_clicks()
    {
        TabLoop page;
        page.resize(700, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Before any rows, a click is nobody's business.
        page.set_items({item("x.mp4", 1, false)}, {});
        const QRect cell = page.table->visualRect(page.table->model()->index(0, 3));
        QTest::mouseClick(page.table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());

        QList<int> previewed;
        page.set_items({item("clip.mp4", 75.4, false), item("song.mp3", 3600, true)},
                       [&](int row) { previewed << row; });
        QCOMPARE(page.table->rowCount(), 2);
        const QStringList expected{"1", "[Video] clip.mp4", "00:01:15", "Preview",
                                   "2", "[Audio] song.mp3", "01:00:00", "Preview"};
        QStringList shown;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                shown << page.table->item(r, c)->text();
        QCOMPARE(shown, expected);
        QVERIFY(!(page.table->item(0, 1)->flags() & Qt::ItemIsEditable));
        QVERIFY(page.table->item(0, 1)->toolTip().isEmpty());
        QCOMPARE(page.table->rowHeight(1), loop_table_row_height());

        const QRect name = page.table->visualRect(page.table->model()->index(1, 1));
        QTest::mouseClick(page.table->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
        QVERIFY(previewed.isEmpty());
        const QRect preview = page.table->visualRect(page.table->model()->index(1, 3));
        QTest::mouseClick(page.table->viewport(), Qt::LeftButton, Qt::NoModifier, preview.center());
        QCOMPARE(previewed, QList<int>{1});

        page.set_items({}, {});
        QCOMPARE(page.table->rowCount(), 0);
    }
};

QTEST_MAIN(TestTabLoop)
#include "tst_tab_loop.moc"
