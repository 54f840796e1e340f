// Version texts ("14", "1.2", "01.2.003") from the release feed and the running system: never a
// crash; an accepted text is 1 to 32 UTF-8 bytes of ASCII digits with one to three pieces, and its
// numbers written back as "a.b.c" read as the same numbers.

#include "FuzzSupport.h"

#include "updates/AppRelease.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // The text as a JSON string decodes it, and the same bytes as raw UTF-16 code units (lone
    // surrogates and other shapes UTF-8 decoding never produces).
    const QString texts[] = {QString::fromUtf8(input),
                             QString(reinterpret_cast<const QChar *>(input.constData()), input.size() / 2)};
    for (const QString &text : texts) {
        const auto components = AppRelease::versionComponents(text);
        if (!components)
            continue;
        const QByteArray utf8 = text.toUtf8();
        fuzz::require(!utf8.isEmpty() && utf8.size() <= 32, "an accepted text has 1 to 32 bytes", text);
        for (const QChar c : text)
            fuzz::require((c >= u'0' && c <= u'9') || c == u'.', "an accepted text has only digits and dots",
                          text);
        fuzz::require(text.count(u'.') <= 2, "an accepted text has at most three pieces", text);
        for (const qint64 n : *components)
            fuzz::require(n >= 0, "components are not negative", text);
        const QString written =
            QStringLiteral("%1.%2.%3").arg((*components)[0]).arg((*components)[1]).arg((*components)[2]);
        // The written form can outgrow 32 bytes ("1234567890123456789.123456789012" gains ".0").
        if (written.size() <= 32)
            fuzz::require(AppRelease::versionComponents(written) == components,
                          "the numbers read back the same", text + QLatin1String(" -> ") + written);
    }
    return 0;
}
