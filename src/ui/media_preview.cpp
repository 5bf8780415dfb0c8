#include "ui/media_preview.h"

bool launch_export_result_preview(const QString &, const QString &, QWidget *)
{
    // The in-application player is not built yet, so the desktop opens the result.
    return false;
}
