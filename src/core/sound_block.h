#pragma once

#include <QString>
#include <QStringList>

// A long sound that repeats one cycle (a join's clip sequence, as a long loop's cycle), made as one
// block of AAC frames that is encoded once and then copied: a whole number of cycles that is
// also a whole number of AAC frames (S = m x cycle, m <= 16 for a cycle of 64-sample steps), cut
// from the middle of a continuous encode of the repeated cycle, so block after block plays as
// one continuous encode would. The encode costs S samples instead of the whole target; encoding
// an hour of AAC alone takes longer than everything else of a long loop or join.

// The rate every block is made at.
inline constexpr int SOUND_BLOCK_RATE = 48000;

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
// The filter that turns the exact cycle (at SOUND_BLOCK_RATE) into the samples the block is
// encoded from.
QString sound_block_filter(const SoundBlock &block);
// Encoder arguments of the block (its lead-in and run-out frames dropped as packets), then
// `block_path` (ADTS).
QStringList sound_block_encode_args(const SoundBlock &block, const QString &block_path);
// Input arguments that read the blocks listed in `block_list_path` (FFmpeg's concatf protocol,
// one path a line) as one continuous sound, its first frame (the stand-in for the encoder's
// priming frame) shifted back.
QStringList sound_block_input_args(const QString &block_list_path);

// Writes the plain list of `count` lines naming `block_path` that sound_block_input_args reads.
// Throws UserError when the path holds a line break or the list cannot be written.
void write_sound_block_list(const QString &list_path, const QString &block_path, int count);
