#include "video/views/VideoFrameConverter.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrameFormat>

#include <QThread>

#include <atomic>
#include <cstring>
#include <thread>

// The media plugin's frame converter: which frames are converted when the converter cannot keep up or the
// view is hidden (with a conversion the test holds), and the conversion itself on synthetic frames.
namespace {

QVideoFrame numberedFrame(qint64 number, QSize size = QSize(64, 36))
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.setStartTime(number);
    return frame;
}

// A conversion that records each frame's number and the bounds, and waits for the test to let each one
// finish.
struct HeldConversion {
    QMutex mutex;
    QList<qint64> converted;
    QList<QSize> bounds;
    QSemaphore started;
    QSemaphore proceed;

    VideoFrameConverter::Conversion function()
    {
        return [this](const QVideoFrame &frame, const QSize &target, QImage) {
            {
                QMutexLocker lock(&mutex);
                converted << frame.startTime();
                bounds << target;
            }
            started.release();
            proceed.acquire();
            QImage image(8, 8, QImage::Format_RGB32);
            image.setText(QStringLiteral("frame"), QString::number(frame.startTime()));
            return image;
        };
    }
    QList<qint64> frames()
    {
        QMutexLocker lock(&mutex);
        return converted;
    }
    // Lets the conversion under way finish, once it has started.
    void finishOne()
    {
        QVERIFY(started.tryAcquire(1, 10000));
        proceed.release();
    }
};

QString frameOf(const QImage &image)
{
    return image.text(QStringLiteral("frame"));
}

// A 4:2:0 frame whose left half has the luma `left` and right half `right`, with one chroma value.
QVideoFrame yuvFrame(QVideoFrameFormat::PixelFormat format, QSize size, uchar left, uchar right, uchar cb,
                     uchar cr)
{
    QVideoFrameFormat surface(size, format);
    surface.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
    surface.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(surface);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = frame.bits(0) + y * frame.bytesPerLine(0);
        std::memset(line, left, size_t(size.width() / 2));
        std::memset(line + size.width() / 2, right, size_t(size.width() - size.width() / 2));
    }
    const int chromaRows = (size.height() + 1) / 2;
    const int chromaColumns = (size.width() + 1) / 2;
    const bool interleaved =
        format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
    const bool swapped = format == QVideoFrameFormat::Format_NV21 || format == QVideoFrameFormat::Format_YV12;
    for (int y = 0; y < chromaRows; ++y) {
        if (interleaved) {
            uchar *line = frame.bits(1) + y * frame.bytesPerLine(1);
            for (int x = 0; x < chromaColumns; ++x) {
                line[2 * x] = swapped ? cr : cb;
                line[2 * x + 1] = swapped ? cb : cr;
            }
        } else {
            std::memset(frame.bits(1) + y * frame.bytesPerLine(1), swapped ? cr : cb, size_t(chromaColumns));
            std::memset(frame.bits(2) + y * frame.bytesPerLine(2), swapped ? cb : cr, size_t(chromaColumns));
        }
    }
    frame.unmap();
    return frame;
}

bool near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= 3 && std::abs(qGreen(actual) - qGreen(expected)) <= 3 &&
           std::abs(qBlue(actual) - qBlue(expected)) <= 3;
}

} // namespace

class TestVideoFrameConverter : public QObject {
    Q_OBJECT
private slots:
    void aSlowConversionDropsTheFramesThatWaitedForANewerOne();
    void framesArriveWhileHiddenAreNotConvertedUntilShown();
    void aNewSizeConvertsTheLastFrameAgainOnlyWhenItChanged();
    void destroyedWhileConvertingWaitsForIt();
    void spareImagesAreReusedOnlyOnceTheViewLetsGo();
    void targetSizeFitsTheFrame_data();
    void targetSizeFitsTheFrame();
    void planarFramesShownSmallerConvertAndScaleInOnePass_data();
    void planarFramesShownSmallerConvertAndScaleInOnePass();
    void otherFormatsAndSizesConvertThroughQt_data();
    void otherFormatsAndSizesConvertThroughQt();
};

void TestVideoFrameConverter::aSlowConversionDropsTheFramesThatWaitedForANewerOne()
{
    HeldConversion held;
    VideoFrameConverter converter(held.function());
    QSignalSpy ready(&converter, &VideoFrameConverter::imageReady);

    converter.offer(numberedFrame(1));
    QVERIFY(held.started.tryAcquire(1, 10000));
    // While frame 1 converts, three more arrive: only the newest waits.
    converter.offer(numberedFrame(2));
    converter.offer(numberedFrame(3));
    converter.offer(numberedFrame(4));
    held.proceed.release();
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(frameOf(converter.image()), QStringLiteral("1"));
    held.finishOne();
    QTRY_COMPARE(ready.size(), 2);
    QCOMPARE(frameOf(converter.image()), QStringLiteral("4"));
    QCOMPARE(held.frames(), (QList<qint64>{1, 4}));

    // Nothing waits any more: the next frame is converted at once.
    converter.offer(numberedFrame(5));
    held.finishOne();
    QTRY_COMPARE(ready.size(), 3);
    QCOMPARE(held.frames(), (QList<qint64>{1, 4, 5}));
    QCOMPARE(frameOf(converter.image()), QStringLiteral("5"));
}

void TestVideoFrameConverter::framesArriveWhileHiddenAreNotConvertedUntilShown()
{
    HeldConversion held;
    VideoFrameConverter converter(held.function());
    QSignalSpy ready(&converter, &VideoFrameConverter::imageReady);
    converter.setTarget(QSize(320, 180), false);
    converter.offer(numberedFrame(1));
    converter.offer(numberedFrame(2));
    converter.offer(numberedFrame(3));
    QVERIFY(converter.image().isNull());

    // Shown again: the newest frame only.
    converter.setTarget(QSize(320, 180), true);
    held.finishOne();
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(held.frames(), QList<qint64>{3});
    QCOMPARE(frameOf(converter.image()), QStringLiteral("3"));

    // Hidden in the middle of a conversion: it finishes, the frames after it wait.
    converter.offer(numberedFrame(4));
    QVERIFY(held.started.tryAcquire(1, 10000));
    converter.setTarget(QSize(320, 180), false);
    converter.offer(numberedFrame(5));
    held.proceed.release();
    QTRY_COMPARE(ready.size(), 2);
    converter.offer(numberedFrame(6));
    converter.setTarget(QSize(320, 180), true);
    held.finishOne();
    QTRY_COMPARE(ready.size(), 3);
    QCOMPARE(held.frames(), (QList<qint64>{3, 4, 6}));
}

void TestVideoFrameConverter::aNewSizeConvertsTheLastFrameAgainOnlyWhenItChanged()
{
    HeldConversion held;
    VideoFrameConverter converter(held.function());
    QSignalSpy ready(&converter, &VideoFrameConverter::imageReady);
    converter.setTarget(QSize(320, 180), true);
    converter.offer(numberedFrame(1));
    held.finishOne();
    QTRY_COMPARE(ready.size(), 1);

    // A paused video follows the view's size.
    converter.setTarget(QSize(640, 360), true);
    held.finishOne();
    QTRY_COMPARE(ready.size(), 2);
    // The same size again converts nothing: the next conversion is the next frame's.
    converter.setTarget(QSize(640, 360), true);
    converter.offer(numberedFrame(2));
    held.finishOne();
    QTRY_COMPARE(ready.size(), 3);
    QCOMPARE(held.frames(), (QList<qint64>{1, 1, 2}));
    QCOMPARE(held.bounds, (QList<QSize>{QSize(320, 180), QSize(640, 360), QSize(640, 360)}));

    // Cleared (the player stopped): nothing is left to convert again.
    converter.clear();
    QVERIFY(converter.image().isNull());
    converter.setTarget(QSize(100, 100), true);
    converter.offer(numberedFrame(3));
    held.finishOne();
    QTRY_COMPARE(ready.size(), 4);
    QCOMPARE(held.frames(), (QList<qint64>{1, 1, 2, 3}));
}

void TestVideoFrameConverter::destroyedWhileConvertingWaitsForIt()
{
    std::atomic<bool> finished = false;
    QSemaphore started;
    QSemaphore proceed;
    auto converter = std::make_unique<VideoFrameConverter>([&](const QVideoFrame &, const QSize &, QImage) {
        started.release();
        proceed.acquire();
        finished = true;
        return QImage(8, 8, QImage::Format_RGB32);
    });
    converter->offer(numberedFrame(1));
    QVERIFY(started.tryAcquire(1, 10000));
    converter->offer(numberedFrame(2));
    std::thread later([&] {
        QThread::msleep(100);
        proceed.release(10);
    });
    converter.reset();
    // The conversion under way ended before the converter was gone, and the frame that waited was dropped.
    QVERIFY(finished);
    later.join();
    QVERIFY(!started.tryAcquire(1, 100));
}

void TestVideoFrameConverter::spareImagesAreReusedOnlyOnceTheViewLetsGo()
{
    // Each conversion writes its frame's number into the buffer it is given (when it has one) and returns
    // it, as the real conversion does.
    QMutex mutex;
    QList<const uchar *> buffersGiven;
    VideoFrameConverter converter([&](const QVideoFrame &frame, const QSize &, QImage buffer) {
        {
            QMutexLocker lock(&mutex);
            buffersGiven << (buffer.isNull() ? nullptr : buffer.constBits());
        }
        if (buffer.isNull())
            buffer = QImage(16, 16, QImage::Format_RGB32);
        buffer.fill(uint(frame.startTime()));
        return buffer;
    });
    QSignalSpy ready(&converter, &VideoFrameConverter::imageReady);
    const auto convert = [&](qint64 number) {
        const qsizetype before = ready.size();
        converter.offer(numberedFrame(number));
        return QTest::qWaitFor([&] { return ready.size() > before; }, 10000);
    };
    const auto drawn = [](const QImage &image) { return image.pixel(8, 8) & 0xffffff; };

    // The view holds every image it was given, as while it draws it: none is written into.
    QList<QImage> held;
    for (qint64 number = 1; number <= 4; ++number) {
        QVERIFY(convert(number));
        held << converter.image();
    }
    for (int i = 0; i < held.size(); ++i)
        QCOMPARE(drawn(held.at(i)), QRgb(i + 1));
    {
        QMutexLocker lock(&mutex);
        QCOMPARE(buffersGiven, QList<const uchar *>(4, nullptr));
    }

    // The view lets go of all but the newest: the image it replaced is written into next time.
    const uchar *replaced = held.at(2).constBits();
    held = {held.last()};
    QVERIFY(convert(5));
    {
        QMutexLocker lock(&mutex);
        QCOMPARE(buffersGiven.last(), replaced);
    }
    QCOMPARE(drawn(held.first()), QRgb(4));
    QCOMPARE(drawn(converter.image()), QRgb(5));

    // Held from here on: the newest image is never the spare, and the one before it is still drawn.
    held << converter.image();
    QVERIFY(convert(6));
    QVERIFY(convert(7));
    QCOMPARE(drawn(held.at(0)), QRgb(4));
    QCOMPARE(drawn(held.at(1)), QRgb(5));
    QCOMPARE(drawn(converter.image()), QRgb(7));

    // Cleared, nothing is kept to write into.
    converter.clear();
    held.clear();
    QVERIFY(convert(8));
    QMutexLocker lock(&mutex);
    QCOMPARE(buffersGiven.last(), nullptr);
}

void TestVideoFrameConverter::targetSizeFitsTheFrame_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wide frame in a taller view") << QSize(1920, 1080) << QSize(860, 600) << QSize(860, 484);
    QTest::newRow("wide frame in a wider view") << QSize(1920, 1080) << QSize(1000, 400) << QSize(711, 400);
    QTest::newRow("portrait frame") << QSize(1080, 1920) << QSize(640, 360) << QSize(203, 360);
    QTest::newRow("larger than the frame") << QSize(640, 360) << QSize(1280, 720) << QSize(1280, 720);
    QTest::newRow("no bounds: own size") << QSize(640, 360) << QSize() << QSize(640, 360);
    QTest::newRow("a sliver stays one pixel") << QSize(1920, 1) << QSize(100, 100) << QSize(100, 1);
}

void TestVideoFrameConverter::targetSizeFitsTheFrame()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, bounds);
    QFETCH(QSize, expected);
    QCOMPARE(VideoFrameConverter::targetSize(frame, bounds), expected);
}

void TestVideoFrameConverter::planarFramesShownSmallerConvertAndScaleInOnePass_data()
{
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<int>("cb");
    QTest::addColumn<int>("cr");
    // Left half black, right half white luma, grey chroma; then the red of BT.709 (limited range).
    const QList<std::pair<const char *, QVideoFrameFormat::PixelFormat>> formats{
        {"I420", QVideoFrameFormat::Format_YUV420P},
        {"YV12", QVideoFrameFormat::Format_YV12},
        {"NV12", QVideoFrameFormat::Format_NV12},
        {"NV21", QVideoFrameFormat::Format_NV21}};
    for (const auto &[name, format] : formats) {
        QTest::addRow("%s grey, scaled down", name)
            << format << QSize(1920, 1080) << QSize(480, 400) << 128 << 128;
        QTest::addRow("%s red", name) << format << QSize(64, 36) << QSize(40, 40) << 102 << 240;
        QTest::addRow("%s red, odd size", name) << format << QSize(63, 35) << QSize(31, 31) << 102 << 240;
    }
}

void TestVideoFrameConverter::planarFramesShownSmallerConvertAndScaleInOnePass()
{
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QFETCH(QSize, size);
    QFETCH(QSize, bounds);
    QFETCH(int, cb);
    QFETCH(int, cr);
    const bool grey = cb == 128;
    // Luma 16 is black and 235 white; with the red chroma, luma 63 is pure red.
    const QVideoFrame frame = yuvFrame(format, size, 16, grey ? 235 : 63, uchar(cb), uchar(cr));
    QVERIFY(frame.isValid());
    const QImage image = VideoFrameConverter::convertFrame(frame, bounds);
    QCOMPARE(image.size(), VideoFrameConverter::targetSize(size, bounds));
    const int middle = image.height() / 2;
    const QRgb left = image.pixel(0, middle);
    const QRgb right = image.pixel(image.width() - 1, middle);
    if (grey) {
        QVERIFY2(near(left, qRgb(0, 0, 0)), qPrintable(QString::number(left, 16)));
        QVERIFY2(near(right, qRgb(255, 255, 255)), qPrintable(QString::number(right, 16)));
    } else {
        QVERIFY2(near(right, qRgb(255, 0, 0)), qPrintable(QString::number(right, 16)));
        // Black luma with red chroma: the red channel rises, green and blue stay at 0.
        QCOMPARE(qGreen(left), 0);
        QCOMPARE(qBlue(left), 0);
    }
    // The halves stay where they were: the boundary is in the middle.
    const int boundary = image.width() / 2;
    QVERIFY(qGray(image.pixel(boundary - 2, middle)) < qGray(image.pixel(boundary + 2, middle)));
}

void TestVideoFrameConverter::otherFormatsAndSizesConvertThroughQt_data()
{
    QTest::addColumn<QVideoFrame>("frame");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<QSize>("expected");
    QVideoFrame bgra(QVideoFrameFormat(QSize(200, 100), QVideoFrameFormat::Format_BGRA8888));
    if (bgra.map(QVideoFrame::WriteOnly)) {
        for (int y = 0; y < 100; ++y) {
            auto *line = reinterpret_cast<quint32 *>(bgra.bits(0) + y * bgra.bytesPerLine(0));
            for (int x = 0; x < 200; ++x)
                line[x] = x < 100 ? 0xff0000ff : 0xffff0000; // blue left, red right (B, G, R, A in memory)
        }
        bgra.unmap();
    }
    QTest::newRow("BGRA, smaller") << bgra << QSize(50, 50) << QSize(50, 25);
    QTest::newRow("BGRA, own size") << bgra << QSize() << QSize(200, 100);
    QTest::newRow("I420, larger") << yuvFrame(QVideoFrameFormat::Format_YUV420P, QSize(64, 36), 16, 235, 128,
                                              128)
                                  << QSize(256, 256) << QSize(256, 144);
    QTest::newRow("I420, own size") << yuvFrame(QVideoFrameFormat::Format_YUV420P, QSize(64, 36), 16, 235,
                                                128, 128)
                                    << QSize(64, 36) << QSize(64, 36);
}

void TestVideoFrameConverter::otherFormatsAndSizesConvertThroughQt()
{
    QFETCH(QVideoFrame, frame);
    QFETCH(QSize, bounds);
    QFETCH(QSize, expected);
    const QImage image = VideoFrameConverter::convertFrame(frame, bounds);
    QCOMPARE(image.size(), expected);
    const int middle = image.height() / 2;
    const QRgb left = image.pixel(1, middle);
    const QRgb right = image.pixel(image.width() - 2, middle);
    if (frame.pixelFormat() == QVideoFrameFormat::Format_BGRA8888) {
        QVERIFY2(near(left, qRgb(0, 0, 255)), qPrintable(QString::number(left, 16)));
        QVERIFY2(near(right, qRgb(255, 0, 0)), qPrintable(QString::number(right, 16)));
    } else {
        QVERIFY(qGray(left) < 20);
        QVERIFY(qGray(right) > 235);
    }
}

QTEST_MAIN(TestVideoFrameConverter)
#include "tst_video_frame_converter.moc"
