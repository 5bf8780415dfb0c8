#pragma once

#include <QString>
#include <QStringList>

class ChildProcess;
class QObject;
class QWidget;

// Opens a preview of a finished export's result (`ffplay_path` may be empty); true when a preview
// window is open, false when the caller should ask the desktop instead.
bool launch_export_result_preview(const QString &output_path, const QString &ffplay_path, QWidget *parent);

// Starts an external player (ffplay) that belongs to `owner` and dies with it or with this
// program. It gets no input and no console window; its own output goes where ours goes, so a
// long playback's statistics never pile up in memory here. Null when it could not start, with
// the reason in `error`.
ChildProcess *start_external_player(const QString &program, const QStringList &arguments, QObject *owner,
                                    QString *error = nullptr);

// The same for a player nobody stops: started detached, it keeps playing after this program ends.
bool start_untracked_player(const QString &program, const QStringList &arguments);
