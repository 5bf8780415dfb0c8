#pragma once

#include "ui/pages/file_list_page.h"

// The clip list page of the joining workspace (the window owns the list).
class TabVideo : public FileListPage {
    Q_OBJECT
public:
    explicit TabVideo(QWidget *parent = nullptr);
};
