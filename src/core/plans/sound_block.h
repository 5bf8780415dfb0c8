#pragma once

#include <QString>
#include <QStringList>

#include "core/plans/export_constants.h"

// A long sound that repeats one cycle (a join's clip sequence, as a long loop's cycle), made as one
// block of AAC frames that is encoded once and then copied: a whole number of cycles that is
// also a whole number of AAC frames (S = m x cycle, m <= 16 for a cycle of 64-sample steps), cut
// from the middle of a continuous encode of the repeated cycle, so block after block plays as
// one continuous encode would. The encode costs S samples instead of the whole target; encoding
// an hour of AAC alone takes longer than everything else of a long loop or join.


struct SoundBlock {
    qint64 cycle = 0;     // samples of one cycle
    qint64 span = 0;      // samples of the block
    qint64 lead_in = 0;   // where in the repeated cycle the encode starts
    int frames = 0;       // AAC frames kept
    int repeats = 0;      // blocks listed for the target
};

SoundBlock sound_block_for(qint64 cycle_samples, double target_sec);
// Worth it when the target holds at least two blocks, and the cycle is short enough to hold.
bool sound_block_pays(qint64 cycle_samples, double target_sec);
// The filter that turns the exact cycle (at PICTURE_SOUND_RATE) into the samples the block is
// encoded from.
QString sound_block_filter(const SoundBlock &block);
// Encoder arguments of the block (its lead-in and run-out frames dropped as packets), then
// `block_path` (ADTS).
QStringList sound_block_encode_args(const SoundBlock &block, const QString &block_path);
// Input arguments that read the blocks listed in `block_list_path` (FFmpeg's concatf protocol,
// one path a line) as one continuous sound, its first frame (the stand-in for the encoder's
// priming frame) shifted back.
QStringList sound_block_input_args(const QString &block_list_path);

// ---- a long sound encoded in parts side by side ------------------------------------------------
// One FFmpeg before version 7 encodes all its outputs on one core: a long sound is cut into
// parts at whole AAC frames, each encoded by an FFmpeg of its own, and read back as one sound.
// Frame f of a sound holds its samples [(f - 1) x 1024, f x 1024); frame 0 stands in for the
// encoder's priming frame, which the reading shifts back (sound_parts_input_args). Each part is
// encoded from a few frames before its first one on, and those frames and a few after its last
// are dropped as packets, so part after part plays as one continuous encode would.

// From this length on a sound pays for being encoded in two parts.
inline constexpr double SOUND_TWO_PARTS_SECONDS = 120.0;

struct SoundPart {
    qint64 first = 0;    // its first frame
    qint64 frames = 0;   // frames kept
    QString path;        // ADTS
};

// The samples [start, end) a part's encode reads, and the leading frames it drops. A sound that
// repeats every `period` samples takes its lead-in from the end of the cycle before; a sound
// that does not (`period` 0) has none before its start, where the encoder's own priming is kept.
struct SoundPartSpan {
    qint64 start = 0;
    qint64 end = 0;
    qint64 lead = 0;
};
SoundPartSpan sound_part_span(const SoundPart &part, qint64 period = 0);
// The frames of a sound of `samples` samples: every sample in a frame, and the priming frame.
qint64 sound_frames_for(qint64 samples);
// `frames` frames in `count` parts (at least one, each at least one frame), the first
// `first_share` of them in the first part and the rest shared evenly.
QList<SoundPart> split_sound_parts(qint64 frames, int count, double first_share = 0.0);
// Encoder arguments of a part: AAC, its lead-in and run-out dropped, then `part.path` (ADTS).
QStringList sound_part_encode_args(const SoundPart &part, qint64 lead);
// Input arguments that read the AAC files listed in `list_path` (FFmpeg's concatf protocol, one
// path a line) as one continuous sound at `rate`, its first frame shifted back.
QStringList sound_parts_input_args(const QString &list_path, int rate);
// Writes that plain list. Throws UserError when a path holds a line break or the list cannot be
// written.
void write_sound_parts_list(const QString &list_path, const QStringList &paths);

// Writes the plain list of `count` lines naming `block_path` that sound_block_input_args reads.
// Throws UserError when the path holds a line break or the list cannot be written.
void write_sound_block_list(const QString &list_path, const QString &block_path, int count);
