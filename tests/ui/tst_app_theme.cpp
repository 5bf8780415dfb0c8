/*
 * Checks the application's style sheets by drawing real widgets offscreen and reading pixels back
 * from the grabbed image, so most failures show up as a wrong colour and not as a difference in
 * text. The joined sheet is set once on the application before the tests, and the widgets built
 * afterwards pick up their rules through class and object name. Most tests come as a pair, where
 * the _data slot lists rows and the slot of the same name runs once per row. A few tests read the
 * sheet text itself, for selectors that must exist and for the contrast of hint colours. One test
 * swaps in its own Qt message handler and requires that building and painting a broad set of
 * widgets logs no warning.
 */
#include <QtTest>

#include <cmath>

#include "ui/widgets/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own. The test that installs the handler clears this list first.
QStringList captured_warnings;

// While installed, this replaces normal logging: warnings and worse are collected, and debug and
// info messages are dropped.
void capture_warnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The offscreen test platform reports that it cannot resize windows to hints.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.contains(QLatin1String("propagateSizeHints")))
        captured_warnings << message;
}

// The parent must already have a layout, as it is used without a check. The parent owns the new
// widget, so callers may ignore the returned pointer or use it for further setup.
template <typename W>
W *add_named(QWidget *parent, const char *object_name)
{
    auto *widget = new W(parent);
    // The name is set before the widget is first shown or grabbed, so selectors of the form
    // Class#name already match when the style sheet is first applied to it.
    widget->setObjectName(QString::fromLatin1(object_name));
    parent->layout()->addWidget(widget);
    return widget;
}

// Searches direct children only. A page of the main tab widget can hold another tab widget with a
// bar of its own, and that bar must not be taken for this one.
QTabBar *direct_tab_bar(QTabWidget *tabs)
{
    return tabs->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
}

// Colour of each tab's face, sampled inside its left edge (clear of margin, border and text).
QStringList tab_face_colours(QTabBar *bar)
{
    // Tab rectangles are used directly as image coordinates, which relies on a device pixel ratio
    // of 1.
    const QImage image = bar->grab().toImage();
    QStringList colours;
    for (int i = 0; i < bar->count(); ++i) {
        const QRect rect = bar->tabRect(i);
        colours << image.pixelColor(rect.left() + 6, rect.center().y()).name();
    }
    return colours;
}

} // namespace

// QFETCH looks columns up by name and type, so a column renamed or retyped in a _data slot must
// change in its test as well. The slots share the application style sheet and must leave it as
// initTestCase set it.
class TestAppTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fusion is drawn by Qt itself, so the parts the sheet leaves alone do not depend on the
        // desktop's native style.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        qApp->setStyleSheet(joined_application_stylesheet());
    }

    void sheets_join_in_order()
    {
        // Order matters because, between rules of equal weight, the later one wins: the compact
        // sheet can override the base sheet, and the fixed-frame sheet can override both.
        QCOMPARE(joined_application_stylesheet(),
                 APPLICATION_STYLESHEET + COMPACT_UI_STYLESHEET + FIXED_FRAME_UI_STYLESHEET);
        // The comparison above would still hold if one of the parts were empty, so these two lines
        // tie each later part to something it must contain.
        QVERIFY(COMPACT_UI_STYLESHEET.contains(QStringLiteral("font-size: 9pt")));
        QVERIFY(FIXED_FRAME_UI_STYLESHEET.contains(QStringLiteral("QTabWidget#mainTabWidget::pane")));
    }

    // The colours the theme gives its named controls, as drawn: a rule that stops matching
    // (a renamed object, a selector typed wrong, a later rule that wins) shows here as the
    // wrong colour, whatever the sheets' text looks like. Sampled inside the left edge, clear of
    // the border and the rounded corners; gradients at their two ends.
    void named_controls_wear_their_colours_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        // A flat fill has the same colour in both columns, while a gradient differs: the export
        // button runs from #8b5cf6 down to #6d28d9.
        QTest::addColumn<QString>("top");     // near the top edge
        QTest::addColumn<QString>("bottom");  // near the bottom edge

        QTest::newRow("support button") << "button" << "headerSawerButton" << "#fbbf24" << "#fbbf24";
        QTest::newRow("add") << "button" << "vandrelToolButtonAdd" << "#2563eb" << "#2563eb";
        QTest::newRow("remove") << "button" << "vandrelToolButtonDanger" << "#dc2626" << "#dc2626";
        QTest::newRow("clear") << "button" << "vandrelToolButtonNeutral" << "#64748b" << "#64748b";
        QTest::newRow("shuffle") << "button" << "vandrelToolButtonShuffle" << "#7c3aed" << "#7c3aed";
        QTest::newRow("dialog cancel") << "button" << "dialogCancelButton" << "#ffffff" << "#ffffff";
        QTest::newRow("CBR start") << "button" << "cbrBtnPrimary" << "#facc15" << "#facc15";
        QTest::newRow("export") << "button" << "primaryExportButton" << "#8b5cf6" << "#6d28d9";
        QTest::newRow("dialog start") << "button" << "dialogPrimaryButton" << "#8b5cf6" << "#6d28d9";
        QTest::newRow("compress start") << "button" << "compressBtnPrimary" << "#22c55e" << "#16a34a";
        QTest::newRow("export form card") << "frame" << "exportFormCard" << "#fafafa" << "#fafafa";
    }

    void named_controls_wear_their_colours()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        QWidget host;
        host.setLayout(new QVBoxLayout);
        // Any type other than "button" makes a plain frame, so a row for another widget class
        // needs a new branch here.
        QWidget *control = type == QLatin1String("button") ? static_cast<QWidget *>(new QPushButton(&host))
                                                           : static_cast<QWidget *>(new QFrame(&host));
        control->setObjectName(name);
        control->setMinimumSize(160, 60);
        host.layout()->addWidget(control);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage image = control->grab().toImage();
        const int x = 12;
        // The tolerance covers the distance a gradient has already moved at the sampled rows, yet
        // still tells its ends apart. From #8b5cf6 to #6d28d9 green falls from 92 to 40; a flat
        // fill halfway, at 66, would miss both ends by 26, well over 12.
        const auto near = [](const QColor &seen, const QColor &wanted) {
            return std::abs(seen.red() - wanted.red()) <= 12 && std::abs(seen.green() - wanted.green()) <= 12
                   && std::abs(seen.blue() - wanted.blue()) <= 12;
        };
        // In an image 60 pixels high these are rows 4 and 55, the same distance from either edge.
        const QColor at_top = image.pixelColor(x, 4);
        const QColor at_bottom = image.pixelColor(x, image.height() - 5);
        QVERIFY2(near(at_top, QColor(top)), qPrintable(at_top.name() + " at the top, wanted " + top));
        QVERIFY2(near(at_bottom, QColor(bottom)), qPrintable(at_bottom.name() + " at the bottom, wanted " + bottom));
    }

    void sheet_names_the_widget_contract_data()
    {
        // Each selector joins a widget class to an object name, so changing either one in the
        // sheet makes its row fail.
        QTest::addColumn<QString>("selector");
        for (const char *selector :
             {"QFrame#appHeader", "QLabel#appTitle", "QLabel#appSubtitle", "QPushButton#headerSawerButton",
              "QTabWidget#mainTabWidget", "QTabWidget#vandrelSubTabs", "QFrame#vandrelToolBarPanel",
              "QPushButton#vandrelToolButtonAdd", "QPushButton#vandrelToolButtonDanger",
              "QPushButton#vandrelToolButtonNeutral", "QPushButton#vandrelToolButtonShuffle",
              "QToolButton#vandrelToolReorder", "QTableWidget#vandrelFileTable", "QPushButton#primaryExportButton",
              "QPushButton#dialogPrimaryButton", "QPushButton#dialogCancelButton", "QPushButton#exportSideButton",
              "QFrame#exportFormCard", "QWidget#tabExportPanel", "QRadioButton#loopModeRadio",
              "QRadioButton#loopTargetRadio", "QLabel#loopHintLabel", "QScrollArea#vandrelScrollArea",
              "QFrame#compressDropZone", "QProgressBar#compressProgressBar", "QPushButton#compressBtnPrimary",
              "QPushButton#compressBtnOpenFolder", "QScrollArea#compressScrollArea", "QFrame#cbrDropZone",
              "QPushButton#cbrPresetBtn", "QPushButton#cbrKfBtn", "QProgressBar#cbrProgressBar",
              "QPushButton#cbrBtnPrimary", "QLabel#cbrResult"})
            QTest::newRow(selector) << QString::fromLatin1(selector);
    }

    void sheet_names_the_widget_contract()
    {
        QFETCH(QString, selector);
        // A plain text search in the base sheet alone: a selector moved to one of the two later
        // sheets fails here even though the joined sheet still has it.
        QVERIFY(APPLICATION_STYLESHEET.contains(selector));
    }

    // Setting a style sheet returns no result, and Qt reports trouble with one through its message
    // log, so the log is what this test watches.
    void sheet_parses_and_styles_widgets_without_warnings()
    {
        captured_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture_warnings);

        QWidget window;
        window.setLayout(new QVBoxLayout);
        add_named<QFrame>(&window, "appHeader");
        add_named<QLabel>(&window, "appTitle")->setText(QStringLiteral("Video Audio Vandrel Pro V4"));
        add_named<QPushButton>(&window, "headerSawerButton")->setText(QStringLiteral("Sawer"));
        add_named<QPushButton>(&window, "primaryExportButton")->setText(QStringLiteral("Export"));
        add_named<QPushButton>(&window, "vandrelToolButtonAdd")->setText(QStringLiteral("Tambah File…"));
        auto *reorder = add_named<QToolButton>(&window, "vandrelToolReorder");
        reorder->setPopupMode(QToolButton::MenuButtonPopup);
        auto *table = add_named<QTableWidget>(&window, "vandrelFileTable");
        table->setColumnCount(2);
        table->setRowCount(2);
        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("a.mp4")));
        // The panel gets its own layout because add_named puts children into their parent's
        // layout. The inputs have to be real descendants of the panel for rules scoped to it to
        // reach them.
        auto *panel = add_named<QWidget>(&window, "tabExportPanel");
        panel->setLayout(new QVBoxLayout);
        add_named<QComboBox>(panel, "")->addItems({QStringLiteral("Balanced"), QStringLiteral("High Quality")});
        add_named<QLineEdit>(panel, "")->setReadOnly(true);
        add_named<QSpinBox>(panel, "");
        add_named<QDoubleSpinBox>(panel, "");
        add_named<QRadioButton>(&window, "loopModeRadio")->setChecked(true);
        add_named<QListWidget>(&window, "")->addItem(QStringLiteral("item"));
        add_named<QTextEdit>(&window, "")->setPlainText(QStringLiteral("log"));
        add_named<QProgressBar>(&window, "compressProgressBar")->setValue(40);
        add_named<QProgressBar>(&window, "")->setValue(60);
        add_named<QSlider>(&window, "")->setOrientation(Qt::Horizontal);
        add_named<QCheckBox>(&window, "cbrCheckbox");
        auto *scroll = add_named<QScrollArea>(&window, "vandrelScrollArea");
        scroll->setWidget(new QLabel(QStringLiteral("inside")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Grabbing forces a full paint, so warnings raised only while drawing are caught as well.
        window.grab();

        QDialog dialog;
        dialog.setLayout(new QVBoxLayout);
        add_named<QLabel>(&dialog, "")->setText(QStringLiteral("Validasi"));
        add_named<QPushButton>(&dialog, "dialogPrimaryButton")->setText(QStringLiteral("MULAI"));
        // The dialog is never shown; grab lays it out and draws it all the same.
        dialog.grab();

        // The old handler goes back before the check, since a failing QVERIFY2 returns at once and
        // skips whatever follows it.
        qInstallMessageHandler(previous);
        QVERIFY2(captured_warnings.isEmpty(), qPrintable(captured_warnings.join(QLatin1Char('\n'))));
    }

    void tabs_are_coloured_by_position_data()
    {
        QTest::addColumn<int>("main_current");
        QTest::addColumn<int>("sub_current");
        // One colour per tab, from left to right, with the strong shade on the selected one. In
        // the second row main tab 2 turns from #ccfbf1 to #0d9488 and tab 0 falls back from
        // #7c3aed to #ede9fe. The two middle main tabs share one resting colour.
        QTest::addColumn<QStringList>("main_colours");
        QTest::addColumn<QStringList>("sub_colours");

        QTest::newRow("first tabs selected")
            << 0 << 0 << QStringList{"#7c3aed", "#ccfbf1", "#ccfbf1", "#fef9c3"}
            << QStringList{"#2563eb", "#ede9fe", "#d1fae5"};
        QTest::newRow("middle and last selected")
            << 2 << 2 << QStringList{"#ede9fe", "#ccfbf1", "#0d9488", "#fef9c3"}
            << QStringList{"#bfdbfe", "#ede9fe", "#059669"};
        QTest::newRow("last and middle selected")
            << 3 << 1 << QStringList{"#ede9fe", "#ccfbf1", "#ccfbf1", "#ca8a04"}
            << QStringList{"#bfdbfe", "#7c3aed", "#d1fae5"};
    }

    void tabs_are_coloured_by_position()
    {
        QFETCH(int, main_current);
        QFETCH(int, sub_current);
        QFETCH(QStringList, main_colours);
        QFETCH(QStringList, sub_colours);

        // The sub-tabs sit inside the main tabs, as in the join workspace, so a main-tab
        // rule that leaked into them would show here.
        QTabWidget main_tabs;
        main_tabs.setObjectName(QStringLiteral("mainTabWidget"));
        // Created without a parent; addTab below hands it to the main tabs, which then delete it.
        auto *sub_tabs = new QTabWidget;
        sub_tabs->setObjectName(QStringLiteral("vandrelSubTabs"));
        for (const char *name : {"Video", "Audio", "Backsound"})
            sub_tabs->addTab(new QWidget, QString::fromLatin1(name));
        main_tabs.addTab(sub_tabs, QStringLiteral("Vandrel"));
        // Read as UTF-8 because one title holds an emoji, which Latin-1 decoding would garble.
        for (const char *name : {"Loop", "📦 Kompres", "CONVERT TO CBR"})
            main_tabs.addTab(new QWidget, QString::fromUtf8(name));
        main_tabs.resize(900, 500);
        main_tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main_tabs));
        // The window was shown with the first page in front, so the sub-tab bar already has its
        // layout. Rows that select another main tab then hide that page, and grab still draws the
        // hidden bar.
        sub_tabs->setCurrentIndex(sub_current);
        main_tabs.setCurrentIndex(main_current);

        // Comparing whole lists also checks the number of tabs.
        QCOMPARE(tab_face_colours(direct_tab_bar(&main_tabs)), main_colours);
        QCOMPARE(tab_face_colours(direct_tab_bar(sub_tabs)), sub_colours);
    }

    void cbr_preset_button_states_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("colour");
        QTest::newRow("normal") << false << true << "#fef9c3";
        QTest::newRow("checked") << true << true << "#facc15";
        QTest::newRow("disabled") << false << false << "#f5f5f4";
        // Both states apply at once here, and the disabled colour has to win over the checked
        // yellow.
        QTest::newRow("disabled while checked stays grey") << true << false << "#f5f5f4";
    }

    void cbr_preset_button_states()
    {
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(QString, colour);
        QPushButton button(QStringLiteral("720p"));
        button.setObjectName(QStringLiteral("cbrPresetBtn"));
        button.setCheckable(true);
        button.setChecked(checked);
        button.setEnabled(enabled);
        button.resize(160, 44);
        const QImage image = button.grab().toImage();
        // Compared exactly, unlike the gradient controls, because the fill is flat. Column 8 lies
        // left of the short centred text in a button 160 wide.
        QCOMPARE(image.pixelColor(8, image.height() / 2).name(), colour);
    }

    // A named button's own colours outrank the plain disabled rule; disabled, each one turns the
    // same grey as any other button instead of looking clickable.
    void named_buttons_look_disabled_data()
    {
        // A button that gets its own background by name needs a disabled rule that outranks it,
        // and a row here. cbrPresetBtn is absent because its disabled grey is a different one,
        // #f5f5f4.
        QTest::addColumn<QString>("name");
        for (const char *name : {"exportSideButton", "vandrelToolButtonAdd", "vandrelToolButtonDanger",
                                 "vandrelToolButtonNeutral", "vandrelToolButtonShuffle", "compressBtnSecondary",
                                 "compressBtnCancel", "compressBtnOpenFolder", "cbrBtnSecondary", "cbrBtnCancel",
                                 "dialogPrimaryButton", "dialogCancelButton", "primaryExportButton"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void named_buttons_look_disabled()
    {
        QFETCH(QString, name);
        QPushButton button(QStringLiteral("Deteksi\u2026"));
        button.setObjectName(name);
        button.resize(160, 40);
        button.setEnabled(false);
        const QImage image = button.grab().toImage();
        QCOMPARE(image.pixelColor(12, image.height() / 2).name(), QStringLiteral("#f4f4f5"));
    }

    // A spin box that the sheet frames keeps its arrows (they showed as two clipped empty boxes),
    // in the loop page's size and in the export panel's, enabled or not.
    void spin_boxes_show_their_arrows_data()
    {
        QTest::addColumn<bool>("in_export_panel");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("arrow");
        QTest::newRow("page") << false << true << QStringLiteral("#3f3f46");
        QTest::newRow("page, disabled") << false << false << QStringLiteral("#a1a1aa");
        QTest::newRow("export panel") << true << true << QStringLiteral("#3f3f46");
    }
    void spin_boxes_show_their_arrows()
    {
        QFETCH(bool, in_export_panel);
        QFETCH(bool, enabled);
        QFETCH(QString, arrow);
        QWidget host;
        // Only the host's name differs between the two places: with it, rules for descendants of
        // the export panel apply to the spin box.
        if (in_export_panel)
            host.setObjectName(QStringLiteral("tabExportPanel"));
        auto *spin = new QSpinBox(&host);
        spin->setRange(1, 999999);
        spin->setValue(10);
        spin->setEnabled(enabled);
        // The height comes from the styled size hint, so the arrows are judged in the room the
        // sheet really gives them.
        spin->resize(90, spin->sizeHint().height());
        host.resize(120, 60);
        const QImage image = spin->grab().toImage();
        const QColor wanted(arrow);
        // Pixels of the arrow colour in the upper and the lower half of the buttons' strip.
        int upper = 0;
        int lower = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - 22; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The three channel differences are summed, and a total under 24 lets slightly
                // blended edge pixels count. The enabled and disabled arrow colours are 98 + 98 +
                // 100 = 296 apart, so one cannot pass for the other.
                if (qAbs(c.red() - wanted.red()) + qAbs(c.green() - wanted.green()) + qAbs(c.blue() - wanted.blue()) < 24)
                    ++(y < image.height() / 2 ? upper : lower);
            }
        // Each half is checked by itself, so one intact arrow cannot make up for a missing one.
        QVERIFY2(upper >= 10 && lower >= 10, qPrintable(QStringLiteral("%1 and %2 arrow pixels").arg(upper).arg(lower)));
    }

    // Hint texts stay readable: at least 4.5:1 against white, the lightest ground they sit on.
    void hints_are_readable_data()
    {
        QTest::addColumn<QString>("selector");
        for (const char *selector : {"QLabel#exportDurationHint", "QLabel#loopHintLabel", "QLabel#compressDropHint",
                                     "QLabel#cbrDropHint"})
            QTest::newRow(selector) << QString::fromLatin1(selector);
    }
    void hints_are_readable()
    {
        QFETCH(QString, selector);
        const QString sheet = joined_application_stylesheet();
        // Finds the first place where the selector stands directly before its opening brace, so
        // the spacing in the sheet matters.
        const int at = sheet.indexOf(selector + " {");
        QVERIFY2(at >= 0, qPrintable(selector));
        // Takes six-digit hex colours only; a hint coloured by name or by rgb() would fail the
        // test.
        const QRegularExpression colour(QStringLiteral("\\bcolor:\\s*(#[0-9a-fA-F]{6})"));
        const auto match = colour.match(sheet, at);
        // The match must start before the rule's closing brace, otherwise a rule without a colour
        // would borrow one from a later rule.
        QVERIFY(match.hasMatch() && match.capturedStart() < sheet.indexOf('}', at));
        const QColor c(match.captured(1));
        // The WCAG contrast formula: each sRGB channel is made linear, then weighted into a
        // relative luminance.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double lum = 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        // White has luminance 1, hence 1 + 0.05 on top. A ratio of 4.5 allows a luminance of at
        // most about 0.183: grey #767676 passes with about 4.54, while #777777 fails with about
        // 4.48.
        const double contrast = 1.05 / (lum + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 %2: %3:1").arg(selector, c.name()).arg(contrast)));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
