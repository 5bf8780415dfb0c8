#pragma once

#include <QString>

// Application-wide style sheet. Widgets take their look by carrying the object
// names matched here (for example "mainTabWidget", "vandrelFileTable",
// "primaryExportButton"). Set once at start-up as the three parts joined in this
// order; later rules of equal specificity override earlier ones. The texts are the files
// under assets/styles, compiled in through app_theme.qrc; FIXED_FRAME_UI_STYLESHEET goes
// last because it tightens the frame the other two set up.
extern const QString APPLICATION_STYLESHEET;
extern const QString COMPACT_UI_STYLESHEET;
extern const QString FIXED_FRAME_UI_STYLESHEET;

// APPLICATION_STYLESHEET + COMPACT_UI_STYLESHEET + FIXED_FRAME_UI_STYLESHEET, nothing between.
QString joined_application_stylesheet();
