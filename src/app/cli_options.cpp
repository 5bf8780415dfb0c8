/*
 * Turns the command-line words into a CliOptions value and builds the help text. parse_cli_options
 * walks the words once from left to right, looks each option up in two tables that say which
 * commands accept it, and passes it to apply_value or apply_flag, which write the field. Because
 * acceptance depends on the command read so far, a command's own options must follow the command
 * word. Rules that need the whole line, such as required files or output, are checked after the
 * loop. Errors detected here leave through fail as an exception, so no half-filled result is
 * returned. cli_usage_text works from its own hand-written texts, not from the tables.
 */
#include "app/cli_options.h"

#include <QHash>

#include "core/plans/command_builder.h"
#include "core/plans/join_job.h"
#include "core/plans/loop_job.h"
#include "core/base/user_error.h"

namespace {

// The command word is compared exactly, without trimming or lowercasing, so "Join" is refused
// although option keywords such as "FAST" are accepted.
const QStringList COMMANDS = {QStringLiteral("probe"), QStringLiteral("encoders"), QStringLiteral("join"),
                              QStringLiteral("loop"),  QStringLiteral("cbr"),      QStringLiteral("compress")};

// Options that take a value, and the commands they belong to ("*" = every command).
const QHash<QString, QStringList> VALUE_OPTIONS = {
    {QStringLiteral("--ffmpeg"), {QStringLiteral("*")}},
    {QStringLiteral("--ffprobe"), {QStringLiteral("*")}},
    {QStringLiteral("--temp-dir"), {QStringLiteral("*")}},
    {QStringLiteral("--progress"), {QStringLiteral("*")}},
    {QStringLiteral("-o"), {QStringLiteral("join"), QStringLiteral("loop"), QStringLiteral("cbr"), QStringLiteral("compress")}},
    {QStringLiteral("--kind"), {QStringLiteral("probe")}},
    {QStringLiteral("--mode"), {QStringLiteral("join")}},
    {QStringLiteral("--quality"), {QStringLiteral("join")}},
    {QStringLiteral("--encoder"), {QStringLiteral("join")}},
    {QStringLiteral("--audio"), {QStringLiteral("join")}},
    {QStringLiteral("--audio-order"), {QStringLiteral("join")}},
    {QStringLiteral("--volume"), {QStringLiteral("join")}},
    {QStringLiteral("--backsound"), {QStringLiteral("join")}},
    {QStringLiteral("--backsound-volume"), {QStringLiteral("join")}},
    {QStringLiteral("--duration"), {QStringLiteral("join"), QStringLiteral("loop")}},
    {QStringLiteral("--repeat"), {QStringLiteral("loop")}},
    {QStringLiteral("--preset"), {QStringLiteral("loop"), QStringLiteral("cbr")}},
    {QStringLiteral("--keyframe"), {QStringLiteral("cbr")}},
    {QStringLiteral("--profile"), {QStringLiteral("compress")}},
};

// Options without a value, scoped to commands in the same way as VALUE_OPTIONS. An entry here only
// lets the option through the parser; apply_flag needs a matching branch, otherwise the option is
// accepted and has no effect.
const QHash<QString, QStringList> FLAG_OPTIONS = {
    {QStringLiteral("--dry-run"), {QStringLiteral("*")}},
    {QStringLiteral("--verbose"), {QStringLiteral("*")}},
    {QStringLiteral("--help"), {QStringLiteral("*")}},
    {QStringLiteral("-h"), {QStringLiteral("*")}},
    {QStringLiteral("--version"), {QStringLiteral("*")}},
    {QStringLiteral("--json"), {QStringLiteral("encoders")}},
    {QStringLiteral("--mute"), {QStringLiteral("loop")}},
    {QStringLiteral("--no-audio"), {QStringLiteral("cbr")}},
    {QStringLiteral("--downscale"), {QStringLiteral("compress")}},
    {QStringLiteral("--overwrite"), {QStringLiteral("cbr"), QStringLiteral("compress")}},
};

// Marked noreturn so that callers may carry on after their check as if the input were valid,
// without a return or an else.
[[noreturn]] void fail(const QString &text) { throw UserError(text); }

QString invalid_value(const QString &option, const QString &value)
{
    // Both texts are filled in by one arg call, so a "%1" or "%2" typed by the user is shown as it
    // is and not taken for a placeholder.
    return QStringLiteral("Nilai tidak valid untuk %1: %2").arg(option, value);
}

// Both bounds are inclusive: with 0 to 200, "200" is accepted and "201" is refused.
int int_in_range(const QString &option, const QString &value, int low, int high)
{
    bool ok = false;
    // toInt clears ok for empty text, trailing characters such as "50%" and numbers too large for
    // an int, so these all end in the same error as a number out of range.
    const int number = value.trimmed().toInt(&ok);
    // The limits are put into the suffix before it is joined to the message, so arg never scans
    // the user's own value for placeholders.
    if (!ok || number < low || number > high)
        fail(invalid_value(option, value) + QStringLiteral(" (harus %1 sampai %2)").arg(low).arg(high));
    return number;
}

// Maps a keyword to its setting, ignoring case and surrounding blanks. T can't be deduced from a
// braced list, so calls that want text rely on the QString default and calls that want an enum
// name it, as in choice<JoinQuality>.
template <typename T = QString>
T choice(const QString &option, const QString &value, const QHash<QString, T> &choices)
{
    const auto it = choices.constFind(value.trimmed().toLower());
    if (it == choices.cend()) {
        QStringList keys = choices.keys();
        // QHash keeps no fixed order, so the keys are sorted to make the message the same on each
        // run.
        keys.sort();
        fail(invalid_value(option, value) + QStringLiteral(" (pilihan: %1)").arg(keys.join(QStringLiteral(", "))));
    }
    return it.value();
}

// The command may itself be "*", which the parser passes while no command has been read. Then only
// entries listed under "*" match: "--mute loop" is refused, "loop --mute" is accepted.
bool belongs(const QStringList &commands, const QString &command)
{
    return commands.contains(QStringLiteral("*")) || commands.contains(command);
}

// Writes one option's value into o. The caller has already checked that the option belongs to the
// command, so branches shared by two commands only have to tell those two apart. Repeating --audio
// or --backsound adds a file, while for most other options the last value wins. loop_target_seen
// belongs to the caller because it must survive from one option to the next.
void apply_value(CliOptions &o, const QString &option, const QString &value, bool &loop_target_seen)
{
    auto set_loop_target = [&](LoopTarget kind) {
        // A second target is refused even when it is the same option again, as in "--repeat 3
        // --repeat 4". With no target at all, the defaults in CliOptions stay: Count with 10
        // repeats.
        if (loop_target_seen)
            fail(QStringLiteral("Pilih salah satu saja: --repeat, --preset atau --duration."));
        loop_target_seen = true;
        o.loop_target_kind = kind;
    };

    if (option == QLatin1String("--ffmpeg")) o.ffmpeg = value;
    else if (option == QLatin1String("--ffprobe")) o.ffprobe = value;
    else if (option == QLatin1String("--temp-dir")) o.temp_dir = value;
    else if (option == QLatin1String("--progress")) {
        // Compared exactly, unlike the values that go through choice: "JSON" is refused.
        if (value != QLatin1String("json"))
            fail(invalid_value(option, value) + QStringLiteral(" (pilihan: json)"));
        o.progress_json = true;
    }
    else if (option == QLatin1String("-o")) o.output = value;
    else if (option == QLatin1String("--kind"))
        o.probe_kind = choice(option, value, {{"video", "video"}, {"audio", "audio"}, {"loop", "loop"}});
    else if (option == QLatin1String("--mode"))
        o.join_mode = choice(option, value, {{"fast", "fast"}, {"encode", "encode"}}) == QLatin1String("encode")
                          ? ProcessMode::Encode : ProcessMode::Fast;
    else if (option == QLatin1String("--quality"))
        o.quality = choice<JoinQuality>(option, value, {{"small", JoinQuality::Small},
                                                        {"balanced", JoinQuality::Balanced},
                                                        {"high", JoinQuality::High}});
    else if (option == QLatin1String("--encoder"))
        o.encoder_preference = choice(option, value, {{"auto", "auto"}, {"nvidia", "nvidia"}, {"intel", "intel"},
                                                      {"amd", "amd"}, {"cpu", "cpu"}});
    else if (option == QLatin1String("--audio")) o.audio_files.append(value);
    else if (option == QLatin1String("--audio-order"))
        o.audio_order = choice<AudioOrder>(option, value, {{"list", AudioOrder::List}, {"shuffle", AudioOrder::Shuffle}});
    else if (option == QLatin1String("--volume")) o.volume = int_in_range(option, value, 0, 200);
    else if (option == QLatin1String("--backsound")) o.backsound_files.append(value);
    else if (option == QLatin1String("--backsound-volume")) o.backsound_volume = int_in_range(option, value, 0, 150);
    else if (option == QLatin1String("--duration")) {
        if (o.command == QLatin1String("join")) {
            // "auto" clears a duration given earlier on the same line, so the last --duration
            // decides for join.
            if (value.trimmed().toLower() == QLatin1String("auto"))
                o.manual_duration_seconds.reset();
            else
                o.manual_duration_seconds = parse_hhmmss(value.trimmed());
        } else {
            set_loop_target(LoopTarget::Custom);
            // loop keeps the trimmed text; the parsed number serves only for the limit check that
            // follows. A duration exactly at the limit passes.
            o.loop_duration_text = value.trimmed();
            if (parse_hhmmss(o.loop_duration_text) > LOOP_MAX_TARGET_SECONDS)
                fail(loop_target_too_long_text());
        }
    }
    else if (option == QLatin1String("--repeat")) {
        set_loop_target(LoopTarget::Count);
        o.loop_repeat = int_in_range(option, value, 1, 1000000);
    }
    else if (option == QLatin1String("--preset")) {
        // The same option has two meanings: a keyword for cbr, a number of minutes for loop.
        if (o.command == QLatin1String("cbr")) {
            o.cbr_preset = choice(option, value, {{"720", "720"}, {"1080", "1080"}});
        } else {
            set_loop_target(LoopTarget::Preset);
            // The limit is kept in seconds and divided by 60 here, so the largest accepted preset
            // can't exceed the limit that --duration is checked against.
            o.loop_preset_minutes = int_in_range(option, value, 1, LOOP_MAX_TARGET_SECONDS / 60);
        }
    }
    else if (option == QLatin1String("--keyframe")) o.keyframe_sec = int_in_range(option, value, 1, 4);
    else if (option == QLatin1String("--profile"))
        o.compress_profile = choice(option, value, {{"high", "high"}, {"recommended", "recommended"}, {"small", "small"}});
}

// Setting a flag twice changes nothing, so repeated flags are accepted.
void apply_flag(CliOptions &o, const QString &option)
{
    if (option == QLatin1String("--dry-run")) o.dry_run = true;
    else if (option == QLatin1String("--verbose")) o.verbose = true;
    else if (option == QLatin1String("--help") || option == QLatin1String("-h")) o.help = true;
    else if (option == QLatin1String("--version")) o.version = true;
    else if (option == QLatin1String("--overwrite")) o.overwrite = true;
    else if (option == QLatin1String("--json")) o.json = true;
    else if (option == QLatin1String("--mute")) o.mute = true;
    else if (option == QLatin1String("--no-audio")) o.no_audio = true;
    else if (option == QLatin1String("--downscale")) o.downscale = true;
}

} // namespace

CliOptions parse_cli_options(const QStringList &arguments)
{
    CliOptions o;
    o.join_mode = ProcessMode::Fast;
    bool loop_target_seen = false;
    bool only_files = false;

    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        // A lone "-" counts as a positional word, as does everything after "--". The first
        // positional word is the command, even after "--"; later ones are files in the order
        // given.
        if (only_files || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            if (o.command.isEmpty()) {
                if (!COMMANDS.contains(arg))
                    fail(QStringLiteral("Perintah tidak dikenal: %1").arg(arg));
                o.command = arg;
            } else {
                o.files.append(arg);
            }
            continue;
        }
        if (arg == QLatin1String("--")) {
            only_files = true;
            continue;
        }
        QString value;
        bool has_inline_value = false;
        const int eq = arg.indexOf(QLatin1Char('='));
        // Only long options are split, at the first "=": "--temp-dir=a=b" gives "--temp-dir" and
        // "a=b". "-o=x" stays whole, matches no table entry and is refused.
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            has_inline_value = true;
        }
        const QString scope = o.command.isEmpty() ? QStringLiteral("*") : o.command;
        if (VALUE_OPTIONS.contains(arg) && belongs(VALUE_OPTIONS.value(arg), scope)) {
            // The flag is tested rather than the value, so "--temp-dir=" passes an empty value and
            // does not swallow the next word.
            if (!has_inline_value) {
                if (i + 1 >= arguments.size())
                    fail(QStringLiteral("Opsi %1 butuh nilai.").arg(arg));
                // The next word is taken whatever it looks like, even with a leading dash.
                // "--volume -5" therefore reaches the range check and fails there, not as an
                // unknown option. Advancing i keeps the loop from reading the word again.
                value = arguments.at(++i);
            }
            // Table lookups and messages use arg after the split, so "--kind=audio" and "--kind
            // audio" behave alike from here on.
            apply_value(o, arg, value, loop_target_seen);
        } else if (FLAG_OPTIONS.contains(arg) && belongs(FLAG_OPTIONS.value(arg), scope) && !has_inline_value) {
            apply_flag(o, arg);
        } else {
            // A flag given a value, such as "--mute=1", ends here too. The message quotes the
            // original word, including the part after "=".
            fail(QStringLiteral("Opsi tidak dikenal: %1").arg(arguments.at(i)));
        }
    }

    // Help and version skip the completeness checks below, so "join --help" works without files or
    // -o. Errors in the options themselves have already been thrown in the loop.
    if (o.help || o.version)
        return o;
    if (o.command.isEmpty())
        fail(QStringLiteral("Perintah belum diisi."));
    if (o.command != QLatin1String("encoders") && o.files.isEmpty())
        fail(QStringLiteral("Tidak ada file input."));
    if (o.command == QLatin1String("encoders") && !o.files.isEmpty())
        fail(QStringLiteral("Perintah encoders tidak memakai file."));
    if ((o.command == QLatin1String("cbr") || o.command == QLatin1String("compress")) && o.files.size() != 1)
        fail(QStringLiteral("Perintah %1 memakai tepat satu file input.").arg(o.command));
    // Blanks alone don't count as an output name, but the stored name keeps its blanks.
    if (o.command != QLatin1String("probe") && o.command != QLatin1String("encoders") && o.output.trimmed().isEmpty())
        fail(QStringLiteral("Opsi -o (file output) wajib diisi."));
    return o;
}

namespace {

struct CommandHelp {
    QString name;
    QString text;
};

// The ranges, keywords and defaults in these texts are written by hand; changing a limit in
// apply_value or a default in CliOptions means changing them here as well.
const QList<CommandHelp> &command_helps()
{
    // Built on the first call and kept, so the returned reference stays valid for later calls.
    static const QList<CommandHelp> helps = {
        {QStringLiteral("probe"),
         QStringLiteral("  probe [--kind video|audio|loop] FILE...   info tiap file sebagai satu baris JSON (bawaan: loop)\n"
                        "                                             kode keluar 1 bila ada file yang tidak terbaca\n")},
        {QStringLiteral("encoders"),
         QStringLiteral("  encoders [--json]                          deteksi encoder: baris status lalu petunjuk\n")},
        {QStringLiteral("join"),
         QStringLiteral("  join -o OUT [--mode fast|encode] [--quality small|balanced|high]\n"
                        "       [--encoder auto|nvidia|intel|amd|cpu] [--audio FILE]... [--audio-order list|shuffle]\n"
                        "       [--volume 0..200] [--backsound FILE]... [--backsound-volume 0..150]\n"
                        "       [--duration auto|HH:MM:SS] KLIP...    gabung video jadi satu MP4\n")},
        {QStringLiteral("loop"),
         QStringLiteral("  loop -o OUT (--repeat N | --preset MENIT | --duration HH:MM:SS) [--mute] FILE...\n"
                        "                                             ulang file sampai durasi target (bawaan: 10 kali)\n")},
        {QStringLiteral("cbr"),
         QStringLiteral("  cbr -o OUT [--preset 720|1080] [--keyframe 1..4] [--no-audio] [--overwrite] INPUT\n"
                        "                                             ubah video ke bitrate konstan untuk live streaming\n")},
        {QStringLiteral("compress"),
         QStringLiteral("  compress -o OUT [--profile high|recommended|small] [--downscale] [--overwrite] INPUT\n"
                        "                                             kompres video\n")},
    };
    return helps;
}

} // namespace

// An empty command selects every section. A name that matches none still gives the heading and the
// general options, with an empty command list.
QString cli_usage_text(const QString &command)
{
    QString commands;
    for (const CommandHelp &help : command_helps()) {
        if (command.isEmpty() || help.name == command)
            commands += help.text;
    }
    const QString overwrite =
        command.isEmpty() || command == QLatin1String("cbr") || command == QLatin1String("compress")
            ? QStringLiteral("  --overwrite       (cbr, compress) timpa file OUT yang sudah ada, setelah berhasil;\n"
                             "                    tanpa opsi ini nama dibuat unik (file lama tidak ditimpa)\n")
            : QString();
    return QStringLiteral("Pemakaian: vandrel-cli [--ffmpeg PATH] [--ffprobe PATH] [--temp-dir FOLDER] %1 [OPSI] %2\n"
                          "\n"
                          "Perintah:\n")
               .arg(command.isEmpty() ? QStringLiteral("PERINTAH") : command,
                    command.isEmpty() ? QStringLiteral("[FILE...]") : QStringLiteral("FILE..."))
           + commands
           + QStringLiteral("\n"
                            "Opsi umum:\n"
                            "  --dry-run         tidak menjalankan apa pun; cetak rencana perintah FFmpeg sebagai JSON\n"
                            "  --progress json   satu baris JSON per kemajuan di stderr\n"
                            "  --verbose         cetak juga baris log\n")
           + overwrite
           + QStringLiteral("  -h, --help        tampilkan bantuan ini (PERINTAH --help: bantuan perintah itu)\n"
                            "  --version         tampilkan versi program\n"
                            "\n"
                            "Kode keluar: 0 selesai, 1 FFmpeg gagal (probe: file tidak terbaca), 2 pemakaian/validasi salah,\n"
                            "130 dihentikan (Ctrl-C, SIGTERM, SIGHUP; file setengah jadi dan file sementara dihapus).");
}
