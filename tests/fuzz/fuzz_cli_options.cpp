// vandrel-cli's arguments (cut at zero bytes) through its option parser.

#include "app/cli_options.h"
#include "core/plans/command_builder.h"
#include "core/plans/loop_job.h"
#include "core/base/user_error.h"
#include "fuzz_check.h"

// Input that parses is held to the rules below, from the command to its numbers, loop lengths and
// files; input that is refused only has to carry a text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The word loop, a zero byte and a.mp4 give two arguments. Two zero bytes in a row put an
    // empty argument between their neighbours, and an empty input still gives one empty argument.
    QStringList arguments;
    for (const QByteArray &part : fuzz_split_parts(data, size))
        arguments.append(QString::fromUtf8(part));

    CliOptions o;
    // UserError is the one accepted way to refuse. Another exception type would leave this
    // function and end the run as a finding.
    try {
        o = parse_cli_options(arguments);
    } catch (const UserError &error) {
        FUZZ_REQUIRE(!error.text().isEmpty(), "refusal without a message");
        return 0;
    }
    // Either flag ends the checks here, so a call for help may lack a command, files or an output.
    if (o.help || o.version)
        return 0;

    static const QStringList commands = {QStringLiteral("probe"), QStringLiteral("encoders"), QStringLiteral("join"),
                                         QStringLiteral("loop"), QStringLiteral("cbr"), QStringLiteral("compress")};
    FUZZ_REQUIRE(commands.contains(o.command), "unknown command accepted: " + o.command);
    FUZZ_REQUIRE(o.volume >= 0 && o.volume <= 200, "volume out of range");
    FUZZ_REQUIRE(o.backsound_volume >= 0 && o.backsound_volume <= 150, "music volume out of range");
    FUZZ_REQUIRE(o.keyframe_sec >= 1 && o.keyframe_sec <= 4, "key-frame interval out of range");
    FUZZ_REQUIRE(o.loop_repeat >= 1 && o.loop_preset_minutes >= 0, "loop target out of range");
    FUZZ_REQUIRE(!o.manual_duration_seconds || *o.manual_duration_seconds >= 0, "negative duration");
    // No loop target beyond 99:59:59 gets past the parser (a count of repeats only once the
    // cycle is known).
    FUZZ_REQUIRE(o.loop_preset_minutes * 60 <= LOOP_MAX_TARGET_SECONDS, "loop preset beyond 99:59:59");
    // The typed length is checked for the custom kind alone; 99:59:59 is 359999 seconds.
    if (o.command == QLatin1String("loop") && o.loop_target_kind == LoopTarget::Custom)
        FUZZ_REQUIRE(parse_hhmmss(o.loop_duration_text) <= LOOP_MAX_TARGET_SECONDS, "loop length beyond 99:59:59");
    // The comparison works both ways: encoders with a file fails, and so does another command
    // without one.
    FUZZ_REQUIRE((o.command == QLatin1String("encoders")) == o.files.isEmpty(), "input files wrong for the command");
    if (o.command == QLatin1String("cbr") || o.command == QLatin1String("compress"))
        FUZZ_REQUIRE(o.files.size() == 1, "not exactly one input");
    if (o.command != QLatin1String("probe") && o.command != QLatin1String("encoders"))
        FUZZ_REQUIRE(!o.output.trimmed().isEmpty(), "no output");
    // A file argument that starts with "-" comes only after "--" (or is "-" itself).
    if (!arguments.contains(QStringLiteral("--"))) {
        for (const QString &file : o.files)
            FUZZ_REQUIRE(file == QLatin1String("-") || !file.startsWith(QLatin1Char('-')),
                         "an option taken as a file: " + file);
    }
    return 0;
}
