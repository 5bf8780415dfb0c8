// ffprobe's JSON report into the three records the lists hold.

#include "core/media/ffprobe_utils.h"
#include "core/base/user_error.h"
#include "fuzz_check.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString PATH = QStringLiteral("/media/clip one.mp4");
const QString NAME = QStringLiteral("clip one.mp4");

// Build returns one of the three record types; the template needs only their shared path, name and
// duration. Building inside the try block lets a UserError from any builder reach the same test of
// its text.
template <typename Build>
void check_one(Build build)
{
    try {
        const auto item = build();
        FUZZ_REQUIRE(item.path == PATH && item.name == NAME, "path or name changed");
        FUZZ_REQUIRE(std::isfinite(item.duration), "duration not finite");
    } catch (const UserError &error) {
        // The only refusal: a length that is not a number, said in the user's language.
        FUZZ_REQUIRE(error.text().startsWith(QStringLiteral("Durasi file tidak dapat dibaca")),
                     "unexpected refusal: " + error.text());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData does not copy, so the bytes must stay valid while they are parsed, which they do
    // for the length of this call.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    // Broken JSON or a top-level array gives nullopt, while "{}" gives an object without keys, so
    // the builders meet both a missing report and an empty one.
    const std::optional<QJsonObject> probe =
        document.isObject() ? std::optional<QJsonObject>(document.object()) : std::nullopt;

    check_one([&] {
        const VideoItem item = video_item_from_probe(PATH, probe);
        // This tests the shape only: "1920x1080" passes and so does "-5x0", but "1920x" does not.
        static const QRegularExpression size_text(QStringLiteral("^-?\\d+x-?\\d+$"));
        FUZZ_REQUIRE(item.resolution == QLatin1String("-") || size_text.match(item.resolution).hasMatch(),
                     "resolution text malformed: " + item.resolution);
        return item;
    });
    check_one([&] { return audio_item_from_probe(PATH, probe); });
    check_one([&] {
        const LoopMediaItem item = loop_media_item_from_probe(PATH, probe);
        // With the ticks check below, an audio-only item must also have zero ticks and a zero time
        // base, since the branch for nonzero ticks demands a picture.
        if (item.is_audio_only)
            FUZZ_REQUIRE(item.width == 0 && item.height == 0 && item.video_codec == QLatin1String("-"),
                         "an audio-only item has a picture");
        // The picture's length is either unknown or a positive number of ticks of a valid base.
        FUZZ_REQUIRE(item.picture_ticks == 0
                         ? item.picture_time_base_num == 0 && item.picture_time_base_den == 0
                         : item.picture_ticks > 0 && item.picture_time_base_num > 0 && item.picture_time_base_den > 0
                               && !item.is_audio_only,
                     "picture length malformed");
        return item;
    });
    return 0;
}
