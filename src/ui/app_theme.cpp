/*
 * Builds the application's Qt style sheet from raw string literals and hands it out as QString
 * constants and as one joined string. Qt settles competing rules as CSS does: the more specific
 * selector wins, so an object name beats a bare class, and between equals the later rule wins. The
 * order of the parts is therefore part of the design: the broad QWidget rule comes first, the
 * class and object-name rules follow, and two short sheets of overrides end the text. Properties
 * that a winning rule leaves out are still filled in from the weaker rules that match the same
 * widget.
 */
#include "ui/app_theme.h"

namespace {

// The sheet is kept in several literals: MSVC rejects a single string literal
// longer than about 16 KB.

const char _BASE_AND_HEADER[] = R"QSS(
QWidget {
    background-color: #f4f4f5;
    color: #18181b;
    selection-background-color: #6366f1;
    selection-color: #ffffff;
}
QMainWindow {
    background-color: #f4f4f5;
}
QLabel {
    background: transparent;
    font-size: 9pt;
    color: #3f3f46;
}
QToolTip {
    background-color: #1e293b;
    color: #f8fafc;
    border: 1px solid #334155;
    padding: 4px 8px;
    border-radius: 5px;
    font-size: 9pt;
}
QFrame#appHeader {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1,
        stop:0 #4c1d95, stop:0.45 #5b21b6, stop:1 #7c3aed);
    border: 1px solid #6d28d9;
    border-radius: 10px;
    padding: 2px;
}
QLabel#appTitle {
    font-size: 13pt;
    font-weight: 800;
    color: #ffffff;
    letter-spacing: -0.6px;
    background: transparent;
}
QLabel#appSubtitle {
    font-size: 8pt;
    color: #ede9fe;
    padding-top: 2px;
    background: transparent;
    font-weight: 500;
    letter-spacing: 0.03em;
}
QLabel#appHeaderAside {
    background: transparent;
    padding: 0px;
}
QPushButton#headerSawerButton {
    background-color: #fbbf24;
    color: #422006;
    border: 1px solid #f59e0b;
    border-radius: 8px;
    padding: 4px 14px;
    font-size: 10pt;
    font-weight: 800;
}
QPushButton#headerSawerButton:hover {
    background-color: #fcd34d;
    border-color: #fbbf24;
}
QPushButton#headerSawerButton:pressed {
    background-color: #f59e0b;
}
)QSS";

// Tab colours follow position, not page: :first, :middle and :last are worked out from where a tab
// stands in its bar. Appending a tab to a bar of three gives the newcomer the :last colours and
// turns the former last tab into a :middle one. The > combinator reaches a direct child bar, so a
// tab widget nested in a page isn't hit by its ancestor's rules. :!selected on the hover rules
// matters because they come after the :selected ones: without it both would carry two states, and
// hovering would repaint the selected tab. FIXED_FRAME_UI_STYLESHEET later replaces the main
// pane's padding.
const char _TABS[] = R"QSS(
QTabWidget#mainTabWidget::pane {
    border: 1px solid #e4e4e7;
    border-radius: 10px;
    background: #ffffff;
    padding: 6px 8px 8px 8px;
    top: -1px;
    margin-top: 2px;
}
QTabWidget#mainTabWidget::tab-bar {
    alignment: center;
    left: 12px;
    top: 2px;
}
QTabWidget#mainTabWidget > QTabBar {
    background: #e4e4e7;
    border-radius: 10px;
    padding: 4px 8px;
}
QTabWidget#mainTabWidget > QTabBar::tab {
    min-height: 26px;
    min-width: 100px;
    padding: 4px 12px;
    margin: 2px;
    border-radius: 8px;
    font-weight: 700;
    font-size: 9pt;
}
QTabWidget#mainTabWidget > QTabBar::tab:first {
    background: #ede9fe;
    color: #5b21b6;
    border: 1px solid #c4b5fd;
}
QTabWidget#mainTabWidget > QTabBar::tab:first:selected {
    background: #7c3aed;
    color: #ffffff;
    border: 1px solid #6d28d9;
}
QTabWidget#mainTabWidget > QTabBar::tab:first:hover:!selected {
    background: #ddd6fe;
    color: #4c1d95;
    border: 1px solid #a78bfa;
}
QTabWidget#mainTabWidget > QTabBar::tab:middle {
    background: #ccfbf1;
    color: #115e59;
    border: 1px solid #5eead4;
}
QTabWidget#mainTabWidget > QTabBar::tab:middle:selected {
    background: #0d9488;
    color: #ffffff;
    border: 1px solid #0f766e;
}
QTabWidget#mainTabWidget > QTabBar::tab:middle:hover:!selected {
    background: #99f6e4;
    color: #134e4a;
    border: 1px solid #2dd4bf;
}
QTabWidget#mainTabWidget > QTabBar::tab:last {
    background: #fef9c3;
    color: #854d0e;
    border: 1px solid #fde047;
}
QTabWidget#mainTabWidget > QTabBar::tab:last:selected {
    background: #ca8a04;
    color: #111111;
    border: 1px solid #a16207;
}
QTabWidget#mainTabWidget > QTabBar::tab:last:hover:!selected {
    background: #fef08a;
    color: #713f12;
    border: 1px solid #facc15;
}
QTabWidget#vandrelSubTabs::pane {
    border: none;
    border-radius: 10px;
    background: #fafafa;
    padding: 4px 6px 6px 6px;
    margin-top: 2px;
}
QTabWidget#vandrelSubTabs::tab-bar {
    alignment: center;
}
QTabWidget#vandrelSubTabs > QTabBar {
    background: #e4e4e7;
    border-radius: 10px;
    padding: 3px;
}
QTabWidget#vandrelSubTabs > QTabBar::tab {
    min-width: 84px;
    min-height: 24px;
    padding: 3px 10px;
    margin: 2px;
    font-size: 9pt;
    font-weight: 700;
    border-radius: 7px;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:first {
    background: #bfdbfe;
    color: #1e3a8a;
    border: 1px solid #93c5fd;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:first:selected {
    background: #2563eb;
    color: #ffffff;
    border: 1px solid #1d4ed8;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:first:hover:!selected {
    background: #93c5fd;
    color: #1e3a8a;
    border: 1px solid #60a5fa;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:middle {
    background: #ede9fe;
    color: #5b21b6;
    border: 1px solid #c4b5fd;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:middle:selected {
    background: #7c3aed;
    color: #ffffff;
    border: 1px solid #6d28d9;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:middle:hover:!selected {
    background: #ddd6fe;
    color: #4c1d95;
    border: 1px solid #a78bfa;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:last {
    background: #d1fae5;
    color: #065f46;
    border: 1px solid #6ee7b7;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:last:selected {
    background: #059669;
    color: #ffffff;
    border: 1px solid #047857;
}
QTabWidget#vandrelSubTabs > QTabBar::tab:last:hover:!selected {
    background: #a7f3d0;
    color: #064e3b;
    border: 1px solid #34d399;
}
)QSS";

// The four push buttons share one rule for shape and text, which sets border width and style but
// no border colour; each button's own rule must supply that. :pressed has to stay after :hover,
// since a button held down by the mouse is usually in both states and the later rule wins the tie.
// The pressed rules change just the background, so the border keeps its hover colour. The file
// table makes its grid transparent and draws row lines through the items' bottom border. Its rules
// carry an object name, so the general table and header rules further on, including the final
// padding overrides, don't displace them.
const char _TOOLBAR_AND_FILE_TABLE[] = R"QSS(
QFrame#vandrelToolBarPanel {
    background: #ffffff;
    border: 1px solid #e4e4e7;
    border-radius: 8px;
}
QPushButton#vandrelToolButtonAdd,
QPushButton#vandrelToolButtonDanger,
QPushButton#vandrelToolButtonNeutral,
QPushButton#vandrelToolButtonShuffle {
    color: #ffffff;
    border-width: 1px;
    border-style: solid;
    border-radius: 6px;
    padding: 3px 8px;
    min-height: 24px;
    font-weight: 600;
    font-size: 9pt;
}
QPushButton#vandrelToolButtonAdd {
    background-color: #2563eb;
    border-color: #1d4ed8;
}
QPushButton#vandrelToolButtonAdd:hover {
    background-color: #3b82f6;
    border-color: #2563eb;
}
QPushButton#vandrelToolButtonAdd:pressed {
    background-color: #1d4ed8;
}
QPushButton#vandrelToolButtonDanger {
    background-color: #dc2626;
    border-color: #b91c1c;
}
QPushButton#vandrelToolButtonDanger:hover {
    background-color: #ef4444;
    border-color: #dc2626;
}
QPushButton#vandrelToolButtonDanger:pressed {
    background-color: #b91c1c;
}
QPushButton#vandrelToolButtonNeutral {
    background-color: #64748b;
    border-color: #475569;
}
QPushButton#vandrelToolButtonNeutral:hover {
    background-color: #475569;
    border-color: #334155;
}
QPushButton#vandrelToolButtonNeutral:pressed {
    background-color: #334155;
}
QPushButton#vandrelToolButtonShuffle {
    background-color: #7c3aed;
    border-color: #6d28d9;
}
QPushButton#vandrelToolButtonShuffle:hover {
    background-color: #8b5cf6;
    border-color: #7c3aed;
}
QPushButton#vandrelToolButtonShuffle:pressed {
    background-color: #6d28d9;
}
QToolButton#vandrelToolReorder {
    background-color: #0d9488;
    color: #ffffff;
    border: 1px solid #0f766e;
    border-radius: 6px;
    padding: 3px 6px 3px 8px;
    min-height: 24px;
    font-weight: 600;
    font-size: 9pt;
}
QToolButton#vandrelToolReorder:hover {
    background-color: #14b8a6;
    border-color: #0d9488;
}
QToolButton#vandrelToolReorder:pressed {
    background-color: #0f766e;
}
QToolButton#vandrelToolReorder::menu-button {
    background-color: #0f766e;
    border: none;
    border-top-right-radius: 6px;
    border-bottom-right-radius: 6px;
    width: 20px;
    padding: 0px;
}
QToolButton#vandrelToolReorder::menu-button:hover {
    background-color: #115e59;
}
QTableWidget#vandrelFileTable {
    background-color: #ffffff;
    alternate-background-color: #f8fafc;
    gridline-color: transparent;
    border: 1px solid #e4e4e7;
    border-radius: 10px;
    font-size: 9pt;
    outline: 0;
    selection-background-color: #d4d4d8;
    selection-color: #18181b;
}
QTableWidget#vandrelFileTable::item {
    padding: 4px 10px;
    color: #27272a;
    font-size: 9pt;
    border-bottom: 1px solid #f1f5f9;
}
QTableWidget#vandrelFileTable::item:selected {
    background-color: #d4d4d8;
    color: #18181b;
}
QTableWidget#vandrelFileTable::item:hover:!selected {
    background-color: #f3f4f6;
}
QTableWidget#vandrelFileTable QHeaderView::section {
    background-color: #f5f3ff;
    color: #6d28d9;
    padding: 8px 10px;
    border: none;
    border-bottom: 2px solid #a78bfa;
    font-weight: 700;
    font-size: 8.5pt;
}
)QSS";

// The plain QPushButton rules are the fallback for every push button in the sheet, even those
// named in other parts. cbrPresetBtn, for instance, sets no min-height or font size and so gets
// 28px and 9pt from here. The plain :hover and :disabled rules rank below any rule with an object
// name, so a named button needs its own state rules to change those colours. Heights apply to the
// content box: primaryExportButton is 34 + 2*6 + 2*1 = 48 pixels tall at least and 42 + 14 = 56 at
// most. Both dialog buttons come to 40 to 46, so they line up side by side.
const char _BUTTONS_AND_EXPORT_PANEL[] = R"QSS(
QPushButton {
    background-color: #ffffff;
    color: #3f3f46;
    border: 1px solid #d4d4d8;
    border-radius: 7px;
    padding: 5px 12px;
    min-height: 28px;
    font-weight: 600;
    font-size: 9pt;
    letter-spacing: 0.02em;
}
QPushButton:hover {
    background-color: #fafafa;
    border-color: #a78bfa;
    color: #6d28d9;
}
QPushButton:pressed {
    background-color: #f4f4f5;
    border-color: #8b5cf6;
}
QPushButton:disabled {
    color: #a1a1aa;
    background-color: #f4f4f5;
    border-color: #e4e4e7;
}
QPushButton#primaryExportButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8b5cf6, stop:1 #6d28d9);
    color: #ffffff;
    border: 1px solid #5b21b6;
    font-weight: 800;
    font-size: 9pt;
    letter-spacing: 0.05em;
    border-radius: 8px;
    padding: 6px 18px;
    min-height: 34px;
    max-height: 42px;
}
QPushButton#primaryExportButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #a78bfa, stop:1 #7c3aed);
    border-color: #6d28d9;
}
QPushButton#primaryExportButton:pressed {
    background: #5b21b6;
    border-color: #4c1d95;
}
QPushButton#dialogPrimaryButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8b5cf6, stop:1 #6d28d9);
    color: #ffffff;
    border: 1px solid #5b21b6;
    font-weight: 800;
    font-size: 9pt;
    letter-spacing: 0.04em;
    border-radius: 7px;
    padding: 5px 16px;
    min-height: 28px;
    max-height: 34px;
}
QPushButton#dialogPrimaryButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #a78bfa, stop:1 #7c3aed);
}
QPushButton#dialogPrimaryButton:pressed {
    background: #5b21b6;
}
QPushButton#dialogCancelButton {
    background-color: #ffffff;
    color: #334155;
    border: 1px solid #cbd5e1;
    font-weight: 600;
    font-size: 9pt;
    border-radius: 7px;
    padding: 5px 14px;
    min-height: 28px;
    max-height: 34px;
}
QPushButton#dialogCancelButton:hover {
    background-color: #f8fafc;
    border-color: #94a3b8;
}
QPushButton#dialogCancelButton:pressed {
    background-color: #f1f5f9;
}
QPushButton#exportSideButton {
    background-color: #ffffff;
    color: #475569;
    border: 1px solid #cbd5e1;
    font-weight: 600;
    font-size: 8pt;
    border-radius: 6px;
    padding: 2px 6px;
    min-height: 24px;
    max-height: 26px;
}
QPushButton#exportSideButton:hover {
    background-color: #f8fafc;
    border-color: #94a3b8;
    color: #0f172a;
}
QPushButton#exportSideButton:pressed {
    background-color: #f1f5f9;
}
QFrame#exportFormCard {
    background-color: #fafafa;
    border: 1px solid #e2e8f0;
    border-radius: 8px;
}
QLabel#exportFormLabel {
    color: #334155;
    font-size: 8pt;
    font-weight: 600;
}
QLabel#exportSectionTitle {
    color: #0f172a;
    font-size: 9pt;
    font-weight: 700;
}
QLabel#exportDurationSummary {
    color: #334155;
}
QLabel#exportDurationHint {
    color: #64748b;
    font-size: 8pt;
}
QRadioButton#exportDurationRadio {
    color: #1e293b;
    font-size: 8pt;
    font-weight: 500;
    spacing: 4px;
}
)QSS";

// General input and view rules, with a denser set for fields below tabExportPanel: 22 + 2*3 + 2*1
// = 30 pixels high at least, against 26 + 2*5 + 2 = 38 elsewhere. The panel's rules contain an
// object name and so outrank the plain :focus and :hover rules, which is why the panel repeats
// those states. For combo boxes the order focus, hover, on counts: an open list matches the last
// of them and goes back to the resting border colour. Equal minimum and maximum heights fix the
// progress bar at 22 pixels of content, and its chunk radius of 5 is the outer 6 less the 1px
// border.
const char _INPUTS_AND_VIEWS[] = R"QSS(
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox {
    background-color: #ffffff;
    border: 1px solid #d4d4d8;
    border-radius: 7px;
    padding: 5px 8px;
    min-height: 26px;
    font-size: 9pt;
    color: #18181b;
}
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus {
    border: 1px solid #7c3aed;
}
QComboBox::drop-down {
    border: none;
    width: 24px;
}
QComboBox QAbstractItemView {
    background-color: #ffffff;
    color: #0f172a;
    selection-background-color: #6366f1;
    selection-color: #ffffff;
    border: 1px solid #cbd5e1;
    font-size: 9pt;
    padding: 2px;
}
QComboBox:hover {
    border-color: #94a3b8;
}
QComboBox:on {
    border: 1px solid #d4d4d8;
}
QWidget#tabExportPanel QLineEdit,
QWidget#tabExportPanel QComboBox,
QWidget#tabExportPanel QSpinBox,
QWidget#tabExportPanel QDoubleSpinBox {
    border: 1px solid #d4d4d8;
    border-radius: 6px;
    padding: 3px 7px;
    min-height: 22px;
    font-size: 8pt;
    font-weight: 500;
}
QWidget#tabExportPanel QLineEdit:focus,
QWidget#tabExportPanel QComboBox:focus,
QWidget#tabExportPanel QSpinBox:focus,
QWidget#tabExportPanel QDoubleSpinBox:focus {
    border-color: #94a3b8;
}
QWidget#tabExportPanel QComboBox:hover {
    border-color: #cbd5e1;
}
QWidget#tabExportPanel QComboBox:on {
    border: 1px solid #d4d4d8;
}
QWidget#tabExportPanel QLineEdit:read-only {
    background-color: #fafafa;
    color: #52525b;
}
QTableWidget {
    background-color: #ffffff;
    alternate-background-color: #fafafa;
    gridline-color: #f4f4f5;
    border: 1px solid #e4e4e7;
    border-radius: 12px;
    font-size: 9pt;
}
QTableWidget::item {
    padding: 8px 10px;
    color: #27272a;
    font-size: 9pt;
}
QTableWidget::item:selected {
    background-color: #ede9fe;
    color: #5b21b6;
}
QHeaderView::section {
    background-color: #f4f4f5;
    color: #52525b;
    padding: 10px 12px;
    border: none;
    border-bottom: 2px solid #d4d4d8;
    font-weight: 700;
    font-size: 8pt;
}
QListWidget {
    background-color: #ffffff;
    border: 1px solid #e2e8f0;
    border-radius: 8px;
    padding: 4px;
    font-size: 9pt;
}
QListWidget::item {
    padding: 8px 10px;
    border-radius: 6px;
}
QListWidget::item:hover {
    background-color: #f1f5f9;
}
QListWidget::item:selected {
    background-color: #e0e7ff;
    color: #1e1b4b;
}
QTextEdit {
    background-color: #ffffff;
    border: 1px solid #e2e8f0;
    border-radius: 8px;
    color: #1e293b;
    padding: 8px 10px;
    font-family: "Cascadia Mono", "Consolas", monospace;
    font-size: 9pt;
}
QProgressBar {
    border: 1px solid #cbd5e1;
    border-radius: 6px;
    background-color: #f1f5f9;
    text-align: center;
    color: #0f172a;
    font-size: 9pt;
    font-weight: 600;
    min-height: 22px;
    max-height: 22px;
}
QProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #8b5cf6, stop:1 #6366f1);
    border-radius: 5px;
}
)QSS";

// loopModeRadio repeats the indicator rules of the plain QRadioButton, and its copy wins, so a new
// indicator look has to be entered in both places; loopTargetRadio has no copy and follows the
// plain one. The slider handle's negative margin lets it stick out above and below the 6px groove.
// qt_scrollarea_viewport is the name Qt itself gives a scroll area's viewport; going through it
// reaches the content widget, which would otherwise paint the grey QWidget background. QDialog
// QLabel has two class names and so beats the plain QLabel rule wherever it stands, but still
// yields to a label's object name.
const char _LOOP_SLIDERS_SCROLLING[] = R"QSS(
QLabel#loopModeHeading {
    color: #0f172a;
    font-size: 10pt;
    font-weight: 700;
    padding: 0px;
}
QRadioButton#loopModeRadio {
    spacing: 8px;
    color: #334155;
    font-size: 10pt;
    font-weight: 600;
    padding-right: 4px;
    min-height: 28px;
}
QRadioButton#loopModeRadio::indicator {
    width: 18px;
    height: 18px;
    border-radius: 9px;
    border: 2px solid #94a3b8;
    background-color: #ffffff;
}
QRadioButton#loopModeRadio::indicator:checked {
    background-color: #6366f1;
    border-color: #4f46e5;
}
QRadioButton {
    spacing: 8px;
    color: #334155;
    padding: 0px;
    font-size: 9pt;
}
QRadioButton::indicator {
    width: 18px;
    height: 18px;
    border-radius: 9px;
    border: 2px solid #94a3b8;
    background-color: #ffffff;
}
QRadioButton::indicator:checked {
    background-color: #6366f1;
    border-color: #4f46e5;
}
QRadioButton#loopTargetRadio {
    color: #334155;
    font-size: 9pt;
    font-weight: 600;
    padding-right: 6px;
    min-height: 26px;
}
QLabel#loopHintLabel {
    color: #64748b;
    font-size: 9pt;
    font-style: italic;
    padding-top: 2px;
    background: transparent;
}
QSlider::groove:horizontal {
    height: 6px;
    background: #e2e8f0;
    border-radius: 3px;
}
QSlider::handle:horizontal {
    background: #6366f1;
    width: 20px;
    height: 20px;
    margin: -6px 0px;
    border-radius: 10px;
    border: 2px solid #c7d2fe;
}
QSlider::sub-page:horizontal {
    background: #818cf8;
    border-radius: 3px;
}
QScrollArea#vandrelScrollArea,
QScrollArea#vandrelScrollArea > QWidget#qt_scrollarea_viewport > QWidget {
    border: none;
    background: transparent;
}
QScrollArea {
    border: 1px solid #e2e8f0;
    border-radius: 8px;
    background-color: #ffffff;
}
QScrollBar:vertical {
    background: #f1f5f9;
    width: 10px;
    border-radius: 5px;
    margin: 2px;
}
QScrollBar::handle:vertical {
    background: #cbd5e1;
    border-radius: 5px;
    min-height: 24px;
}
QScrollBar::handle:vertical:hover {
    background: #94a3b8;
}
QScrollBar:horizontal {
    background: #f1f5f9;
    height: 10px;
    border-radius: 5px;
}
QScrollBar::handle:horizontal {
    background: #cbd5e1;
    border-radius: 5px;
}
QDialog {
    background-color: #f8fafc;
}
QDialog QLabel {
    color: #1e293b;
    font-size: 9pt;
}
)QSS";

// These rules hang on object names, so a widget renamed in the code silently falls back to the
// plain class rules. The progress bar's transparent text colour hides the percentage that
// QProgressBar would draw over the chunk. Its chunk radius of 8 is the outer 9 less the 1px
// border, and must change along with them to keep the corners flush. compressBtnPrimary carries
// its own :disabled rule because the plain grey one ranks below its green base rule. Its height
// runs from 36 + 2*8 + 2*1 = 54 pixels to 44 + 18 = 62.
const char _COMPRESS_PAGE[] = R"QSS(
QFrame#compressInfoCard {
    background-color: #ffffff;
    border: 1px solid #e4e4e7;
    border-radius: 8px;
}
QFrame#compressProgressCard {
    background-color: #f0fdf4;
    border: 1.5px solid #86efac;
    border-radius: 10px;
}
QFrame#compressResultCard {
    background-color: #ffffff;
    border: 1px solid #e4e4e7;
    border-radius: 10px;
}
QFrame#compressDropZone {
    background-color: #fafafa;
    border: 2px dashed #a78bfa;
    border-radius: 10px;
}
QFrame#compressDropZone:hover {
    background-color: #f5f3ff;
    border-color: #7c3aed;
}
QLabel#compressDropText {
    color: #3f3f46;
    font-size: 9pt;
    font-weight: 600;
    background: transparent;
}
QLabel#compressDropHint {
    color: #a1a1aa;
    font-size: 8pt;
    background: transparent;
}
QLabel#compressSectionTitle {
    color: #0f172a;
    font-size: 10pt;
    font-weight: 700;
    background: transparent;
}
QLabel#compressModeLabel {
    color: #0f172a;
    font-size: 9pt;
    font-weight: 700;
    background: transparent;
}
QLabel#compressModeDesc {
    color: #52525b;
    font-size: 8pt;
    background: transparent;
}
QLabel#compressModeSpec {
    color: #71717a;
    font-size: 7pt;
    background: transparent;
}
QLabel#compressInfoLabel {
    color: #64748b;
    font-size: 8pt;
    font-weight: 600;
    background: transparent;
}
QLabel#compressInfoValue {
    color: #0f172a;
    font-size: 8pt;
    font-weight: 500;
    background: transparent;
}
QLabel#compressProgStatus {
    color: #0f172a;
    font-size: 9pt;
    font-weight: 600;
    background: transparent;
}
QLabel#compressProgElapsed {
    color: #64748b;
    font-size: 9pt;
    background: transparent;
}
QLabel#compressProgPct {
    color: #16a34a;
    font-size: 10pt;
    font-weight: 700;
    background: transparent;
}
QLabel#compressSaving {
    color: #15803d;
    font-size: 9pt;
    font-weight: 700;
    background: transparent;
}
QCheckBox#compressCheckbox {
    color: #334155;
    font-size: 9pt;
    font-weight: 500;
    spacing: 6px;
}
QProgressBar#compressProgressBar {
    border: 1px solid #86efac;
    border-radius: 9px;
    background-color: #dcfce7;
    text-align: center;
    color: transparent;
    min-height: 18px;
    max-height: 18px;
}
QProgressBar#compressProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #22c55e, stop:1 #16a34a);
    border-radius: 8px;
}
QPushButton#compressBtnPrimary {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #22c55e, stop:1 #16a34a);
    color: #ffffff;
    border: 1px solid #15803d;
    font-weight: 800;
    font-size: 10pt;
    border-radius: 10px;
    padding: 8px 24px;
    min-height: 36px;
    max-height: 44px;
}
QPushButton#compressBtnPrimary:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4ade80, stop:1 #22c55e);
}
QPushButton#compressBtnPrimary:pressed {
    background: #15803d;
}
QPushButton#compressBtnPrimary:disabled {
    background: #d4d4d8;
    border-color: #a1a1aa;
    color: #71717a;
}
QPushButton#compressBtnSecondary {
    background-color: #f4f4f5;
    color: #3f3f46;
    border: 1px solid #d4d4d8;
    font-weight: 600;
    font-size: 9pt;
    border-radius: 8px;
    padding: 6px 16px;
    min-height: 34px;
}
QPushButton#compressBtnSecondary:hover {
    background-color: #e4e4e7;
    border-color: #a1a1aa;
}
QPushButton#compressBtnCancel {
    background-color: #fef2f2;
    color: #dc2626;
    border: 1px solid #fca5a5;
    font-weight: 600;
    font-size: 9pt;
    border-radius: 8px;
    padding: 6px 16px;
    min-height: 34px;
}
QPushButton#compressBtnCancel:hover {
    background-color: #fee2e2;
    border-color: #f87171;
}
QPushButton#compressBtnOpenFolder {
    background-color: #fffbeb;
    color: #92400e;
    border: 1.5px solid #fcd34d;
    font-weight: 700;
    font-size: 9pt;
    border-radius: 8px;
    padding: 7px 20px;
    min-height: 34px;
}
QPushButton#compressBtnOpenFolder:hover {
    background-color: #fef3c7;
    border-color: #f59e0b;
    color: #78350f;
}
QPushButton#compressBtnOpenFolder:pressed {
    background-color: #fde68a;
}
QScrollArea#compressScrollArea {
    border: none;
    background: transparent;
}
)QSS";

// Many properties are left out here and come from the plain class rules: cbrDropText takes its 9pt
// from QLabel, and cbrProgressBar takes its 22px height, text colour and weight from QProgressBar,
// so its percentage stays visible. The :checked look needs buttons that the code has made
// checkable. For cbrPresetBtn the :disabled rule follows :checked with equal rank, so a chosen
// preset turns grey while disabled instead of staying bright yellow. cbrPresetBtn and cbrKfBtn
// share their base and :checked rules; splitting their looks means splitting those selector lists.
const char _CBR_PAGE[] = R"QSS(
QFrame#cbrDropZone {
    background-color: #fffbeb;
    border: 2px dashed #facc15;
    border-radius: 10px;
}
QFrame#cbrDropZone:hover {
    background-color: #fef9c3;
    border-color: #ca8a04;
}
QLabel#cbrDropText {
    font-weight: 600;
    color: #713f12;
    background: transparent;
}
QLabel#cbrDropHint {
    font-size: 8.5pt;
    color: #a16207;
    background: transparent;
}
QLabel#cbrSectionTitle {
    font-weight: 800;
    font-size: 10pt;
    color: #854d0e;
    background: transparent;
}
QLabel#cbrInfoValue {
    color: #292524;
    background: transparent;
}
QFrame#cbrProgressCard {
    background-color: #fffbeb;
    border: 1px solid #fde047;
    border-radius: 10px;
}
QPushButton#cbrPresetBtn, QPushButton#cbrKfBtn {
    background-color: #fef9c3;
    color: #713f12;
    border: 1.5px solid #facc15;
    border-radius: 8px;
    font-weight: 700;
    padding: 6px 10px;
}
QPushButton#cbrPresetBtn:checked, QPushButton#cbrKfBtn:checked {
    background-color: #facc15;
    color: #111111;
    border-color: #ca8a04;
}
QPushButton#cbrPresetBtn:disabled {
    background-color: #f5f5f4;
    color: #a8a29e;
    border-color: #d6d3d1;
}
QCheckBox#cbrCheckbox {
    color: #44403c;
    font-weight: 600;
}
QProgressBar#cbrProgressBar {
    border: 1px solid #facc15;
    border-radius: 6px;
    background-color: #fefce8;
    text-align: center;
}
QProgressBar#cbrProgressBar::chunk {
    background-color: #eab308;
    border-radius: 5px;
}
QPushButton#cbrBtnPrimary {
    background-color: #facc15;
    color: #111111;
    border: 1.5px solid #ca8a04;
    font-weight: 800;
    font-size: 10pt;
    border-radius: 10px;
    padding: 8px 22px;
    min-height: 38px;
}
QPushButton#cbrBtnPrimary:hover {
    background-color: #eab308;
}
QPushButton#cbrBtnPrimary:disabled {
    background-color: #e7e5e4;
    color: #a8a29e;
    border-color: #d6d3d1;
}
QPushButton#cbrBtnSecondary {
    background-color: #fffbeb;
    color: #854d0e;
    border: 1.5px solid #fde047;
    font-weight: 700;
    border-radius: 8px;
    padding: 6px 14px;
    min-height: 34px;
}
QPushButton#cbrBtnCancel {
    background-color: #fff1f2;
    color: #9f1239;
    border: 1.5px solid #fda4af;
    font-weight: 700;
    border-radius: 8px;
    padding: 6px 14px;
    min-height: 34px;
}
QLabel#cbrResult {
    color: #166534;
    font-weight: 600;
    background: transparent;
}
)QSS";

// QWidget matches its subclasses too, so when this text comes last its font size beats every
// earlier rule that names one bare class, such as QPushButton or QLineEdit. Rules with an object
// name keep their own size: appTitle stays at 13pt and compressModeSpec at 7pt. The QLabel rule
// has the same rank as the QWidget one and follows it, so raising QWidget alone to 10pt would
// leave labels at 9pt. Changing the general text size therefore means changing both, and labels in
// dialogs still obey the QDialog QLabel rule.
const char _COMPACT[] = R"QSS(
QWidget {
    font-size: 9pt;
}
QLabel {
    font-size: 9pt;
}
)QSS";

// Applied last: tightens the frame set up above.
const char _FIXED_FRAME[] = R"QSS(
QTabWidget#mainTabWidget::pane {
    padding: 4px;
}
QTabWidget#vandrelSubTabs > QTabBar::tab {
    min-height: 24px;
    padding: 3px 10px;
}
QHeaderView::section {
    padding: 4px 6px;
}
QTableWidget::item {
    padding: 4px 6px;
}
)QSS";

} // namespace

// _BASE_AND_HEADER has to lead. Its QWidget rule ranks equal with rules such as QLineEdit or
// QTableWidget, so placed after them it would paint their white backgrounds #f4f4f5. Every literal
// starts and ends with a line break, so the last rule of one part and the first selector of the
// next stay apart. A new part must be added to this sum as well, or its rules take no effect. The
// strings are built during static initialisation, in the order they are defined here.
const QString APPLICATION_STYLESHEET = QString::fromUtf8(_BASE_AND_HEADER) + QString::fromUtf8(_TABS)
    + QString::fromUtf8(_TOOLBAR_AND_FILE_TABLE) + QString::fromUtf8(_BUTTONS_AND_EXPORT_PANEL)
    + QString::fromUtf8(_INPUTS_AND_VIEWS) + QString::fromUtf8(_LOOP_SLIDERS_SCROLLING)
    + QString::fromUtf8(_COMPRESS_PAGE) + QString::fromUtf8(_CBR_PAGE);

// Sets font sizes and nothing else, so it is an addition to APPLICATION_STYLESHEET and not a theme
// of its own. Placed ahead of that sheet it would lose each tie with the class rules there that
// set a font size.
const QString COMPACT_UI_STYLESHEET = QString::fromUtf8(_COMPACT);

// Repeats selectors already used in APPLICATION_STYLESHEET, so its values win purely by coming
// later. Plain table items shrink from 8px 10px to 4px 6px and plain header sections from 10px
// 12px to 4px 6px, while vandrelFileTable keeps 4px 10px and 8px 10px because its rules carry the
// object name. The vandrelSubTabs height and padding equal the earlier ones; editing them in _TABS
// alone changes nothing in the joined sheet, since this copy has the last word.
const QString FIXED_FRAME_UI_STYLESHEET = QString::fromUtf8(_FIXED_FRAME);

// Returns the complete sheet as a new string on each call. It reads the three constants above, so
// it must not be called while another source file's globals are still being initialised: C++
// doesn't fix the order between files, and the strings may not exist yet.
QString joined_application_stylesheet()
{
    // The two override sheets must stay behind the main one, since they win by position alone.
    // With the order reversed, the main tab pane would go back to a padding of 6px 8px 8px 8px
    // instead of 4px.
    return APPLICATION_STYLESHEET + COMPACT_UI_STYLESHEET + FIXED_FRAME_UI_STYLESHEET;
}
