// The export tab offscreen with the program's skin, against a stand-in of the export
// service and of the free-space probe and a real timeline panel: the channel set and
// its order, the preview, the required and free space, the interval both ways, the
// running state, the layout modes, the restore after a show, the rights at the
// boundary, and the preview tile's menu.

#include "ExportTestSupport.h"

#include "Conversions.h"

#include "TimelineViewTestSupport.h"

#include "CameraMenu.h"
#include "CamerasView.h"
#include "ExportCameraPanel.h"
#include "ExportManager.h"
#include "ExportView.h"
#include "ModalRunner.h"
#include "RsClient.h"
#include "SkinPaths.h"
#include "TimeLinePanel.h"

#include "LogCapture.h"

#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimeEdit>

#include <boost/make_shared.hpp>

#include <memory>

using namespace exporttest;
using namespace timelinetest;

namespace {

// The endpoint is half of a channel's identity, so the helper below takes it as a default and the
// tests that need the same uuid on another server pass their own.
const char* const kEndpoint = "tcp://127.0.0.1:7311";

// Bytes 1 to 14 follow one fixed pattern, for example byte 8 is 0x11 * (8 % 7) = 0x11, so two ids
// made here differ in the first or the last byte alone. That lets a test state the expected order
// of channels from those two numbers.
boost::uuids::uuid uuidEndingWith(unsigned char last, unsigned char first = 0x80)
{
    boost::uuids::uuid id{};
    for (unsigned i = 0; i < id.size(); ++i) {
        id.data[i] = static_cast<uint8_t>(0x11 * (i % 7));
    }
    // The two ends are written after the loop, which has already filled them with the pattern.
    id.data[0] = first;
    id.data[15] = last;
    return id;
}

// The name carries the last byte in decimal: channel(2) is "Camera 2" and channel(0xF0) is "Camera
// 240". The messages that name left-out records are compared with these names.
ChannelInfo channel(unsigned char last, const std::string& endpoint = kEndpoint, unsigned char first = 0x80)
{
    return makeChannel(endpoint, "Camera " + std::to_string(last), uuidEndingWith(last, first));
}

// Widens each last byte to unsigned, so that lists compare with plain numbers and a failed
// comparison prints numbers instead of characters.
std::vector<unsigned> lastBytes(const QList<ChannelInfo>& channels)
{
    std::vector<unsigned> out;
    for (const ChannelInfo& c : channels) {
        out.push_back(c.id.data[15]);
    }
    return out;
}

// ---------------------------------------------------------------- ExportManager

class ExportManagerTest : public ::testing::Test
{
protected:
    // Declared before the manager because members are built in order of declaration and the
    // manager's initializer takes this pointer.
    std::shared_ptr<FakeExportService> service = std::make_shared<FakeExportService>();
    ExportManager manager{service, nullptr};
};

TEST_F(ExportManagerTest, OrdersByUnsignedUuidBytesThenEndpointWhateverTheInsertionOrder)
{
    // 0xF0 sorts after 0x10 only when the bytes compare unsigned.
    manager.addChannel(channel(0x02, "tcp://127.0.0.1:9002"));
    manager.addChannel(channel(0xF0));
    manager.addChannel(channel(0x02, "tcp://127.0.0.1:9001"));
    manager.addChannel(channel(0x10));
    const QList<ChannelInfo> out = manager.channels();
    ASSERT_EQ(4, out.size());
    // With the same first byte everywhere, the last byte decides. Read as signed, 0xF0 would be
    // -16 and come first instead of last.
    EXPECT_EQ((std::vector<unsigned>{0x02, 0x02, 0x10, 0xF0}), lastBytes(out));
    // These two share one uuid, so only the endpoint can order them; 9001 was added after 9002 and
    // still comes out ahead.
    EXPECT_EQ("tcp://127.0.0.1:9001", out[0].endpoint);
    EXPECT_EQ("tcp://127.0.0.1:9002", out[1].endpoint);
}

TEST_F(ExportManagerTest, FullSetRefusesANewAndAStoredChannelSilentlyAndRemovalAlwaysAnswers)
{
    for (unsigned char i = 1; i <= 4; ++i) {
        EXPECT_TRUE(manager.addChannel(channel(i)));
    }
    // The spies are set up after the four additions, so their counts start from a full set.
    QSignalSpy added(&manager, &ExportManager::channelAdded);
    QSignalSpy removed(&manager, &ExportManager::channelRemoved);
    EXPECT_FALSE(manager.addChannel(channel(5)));
    // Channel 2 is already in the set, yet a full set turns it away like a new one.
    // ExportView::addChannel answers true in the same situation, so the two return values are not
    // interchangeable.
    EXPECT_FALSE(manager.addChannel(channel(2)));
    EXPECT_EQ(0, added.count());
    EXPECT_EQ(4, manager.channels().size());
    EXPECT_FALSE(manager.contains(channel(5)));

    // Not stored: true, nothing changes, still announced.
    EXPECT_TRUE(manager.removeChannel(channel(9)));
    EXPECT_EQ(1, removed.count());
    EXPECT_EQ(4, manager.channels().size());
    // The same uuid on another server is another channel.
    EXPECT_FALSE(manager.contains(channel(2, "tcp://127.0.0.1:1")));
}

TEST_F(ExportManagerTest, KeepsTheFullNeedAndPassesRecordsAndAUtf8FolderToTheService)
{
    // 5 GiB needs 33 bits: the low 32 bits alone would read as 1 GiB, so a narrowing anywhere
    // between the setter and the getter shows here.
    const quint64 need = quint64(5) << 30;
    manager.setRequiredSpace(need);
    EXPECT_EQ(need, manager.requiredSpace());

    std::map<ChannelFullId, RecordsList> records;
    records[channel(1).GetFullId()].push_back(record(utc(2031, 5, 6, 1), utc(2031, 5, 6, 2), 1, 10));
    EXPECT_FALSE(manager.isExportRunning());
    manager.startExport(records, QStringLiteral("/tmp/Überwachung/äußen"));
    ASSERT_EQ(1u, service->starts.size());
    // The manager takes a QString and the service a std::string. Letters outside ASCII make the
    // check fail for a local 8-bit or Latin-1 conversion that a plain path would let pass.
    EXPECT_EQ(std::string(u8"/tmp/Überwachung/äußen"), service->starts[0].folder);
    EXPECT_EQ(1u, service->starts[0].records.size());
    EXPECT_TRUE(manager.isExportRunning());
    manager.cancelExport();
    EXPECT_EQ(1, service->cancels);
    EXPECT_FALSE(manager.isExportRunning());
}

// ---------------------------------------------------------------- ExportView

class ExportViewTest : public ::testing::Test
{
protected:
    // The meta types are registered before anything can queue a signal that carries them, the
    // client is set before the host and the panels are built, and the view comes last because
    // make() hands it the timeline and the host.
    void SetUp() override
    {
        registerTimelineMetaTypes();
        // A queued signal copies its arguments through the meta type system, so without this
        // registration a status report with this type could not be delivered to the view.
        qRegisterMetaType<ExportStatusType>("ExportStatusType");
        loadSkinOnce();
        client = std::make_unique<RsClient>();
        CameraPanelHost::setClient(client.get());
        host = boost::make_shared<Host>();
        TimeLinePanelTiming timing;
        // A minute for each of these timings keeps them from coming due in the course of a short
        // test.
        timing.view.restoreMs = 60000;
        timing.view.syncMs = 60000;
        timeline = new TimeLinePanel(nullptr, timing);
        timeline->setTimelineService(&timelineService);
        timeline->setPlaybackCommands(std::make_shared<RecordingCommands>());
        // A bias of zero makes the times on the timeline equal to the UTC times the tests write
        // down.
        timeline->setTimeBiasQuery([](const std::string&, int& bias) {
            bias = 0;
            return true;
        });
        view = make();
    }
    // The view goes first because it was built with a pointer to the timeline. The client is
    // withdrawn from CameraPanelHost before it is destroyed, since the host class was given a raw
    // pointer to it.
    void TearDown() override
    {
        delete view;
        delete timeline;
        CameraPanelHost::setClient(nullptr);
        client.reset();
    }

    ExportView* make()
    {
        // The seams replace what would need a real recorder, disk or dialog. The lambdas for the
        // folder and the rights read the fixture's fields at each call, so a test can change an
        // answer after the view has been built.
        ExportViewSeams seams;
        seams.service = service;
        seams.probe = probe;
        // No dialog opens: the caption is kept for checking and chosenFolder is returned as if the
        // user had picked it.
        seams.chooseFolder = [this](QWidget*, const QString& caption, const QString&) {
            captions.append(caption);
            return chosenFolder;
        };
        seams.userMayExport = [this] { return userMayExport; };
        seams.channelMayExport = [this](const ChannelInfo& c) { return forbidden.count(c.GetFullId()) == 0; };
        // The answers are given off the GUI thread and may wait at the gate, so this lambda shares
        // ownership of the recorder instead of reaching it through the fixture, which could be
        // gone by the time a held answer returns.
        const std::shared_ptr<FakeDayRecords> recorder = days;
        seams.dayRecords = [recorder](const ChannelFullId& channel, const QDateTime& day, RecordsList& out) {
            return recorder->answer(channel, day, out);
        };
        auto* made = new ExportView(boost::weak_ptr<CameraPanelHost>(host), QStringLiteral("Export"), timeline,
                                    QStringLiteral("/tmp/quorel-export-unit"), nullptr, nullptr, seams);
        // 1400 pixels lies above the 1270 at which the layout changes, so each test starts in the
        // wide form.
        made->resize(1400, 600);
        return made;
    }

    template <typename T>
    T* child(const char* name) const
    {
        // Widgets are found by type and object name, so renaming an object in the form breaks the
        // lookup, and the failure then prints the name that was sought.
        T* found = view->findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    QLineEdit* required() const { return child<QLineEdit>("spaceRequiredEdit"); }
    QPushButton* startButton() const { return child<QPushButton>("exportButton"); }
    QPushButton* closeButton() const { return child<QPushButton>("cancelButton"); }
    QLabel* status() const { return child<QLabel>("statusLabel"); }
    // The outcome is read from a dynamic property rather than from colours: the tests compare it
    // with "success", "warning" and "error".
    QString statusClass() const { return status()->property("status").toString(); }
    bool timeFieldsEnabled() const
    {
        // All four fields must be enabled here and all four disabled in the counterpart below. A
        // form with some of each fails both, which a single helper and its negation would not
        // reveal.
        return child<QDateEdit>("fromDateEdit")->isEnabled() && child<QTimeEdit>("fromTimeEdit")->isEnabled() &&
               child<QDateEdit>("toDateEdit")->isEnabled() && child<QTimeEdit>("toTimeEdit")->isEnabled();
    }
    bool timeFieldsDisabled() const
    {
        return !child<QDateEdit>("fromDateEdit")->isEnabled() && !child<QTimeEdit>("fromTimeEdit")->isEnabled() &&
               !child<QDateEdit>("toDateEdit")->isEnabled() && !child<QTimeEdit>("toTimeEdit")->isEnabled();
    }
    // The folder's room and the records of the interval have come: what the form shows is its answer.
    bool settled() const
    {
        // Both answers come from other threads, in no fixed order, so waiting for one of them is
        // not enough. The result is false when the wait runs out, hence the ASSERT_TRUE around the
        // calls.
        return waitFor([this] { return !view->isCheckingSpace() && !view->isCollectingRecords(); });
    }
    // The space the records need, as the records' answer brings it.
    void giveNeed(quint64 bytes)
    {
        // A collection still under way would later bring its own figure and overwrite the one
        // given here, so the form has to be at rest first.
        ASSERT_TRUE(settled());
        // The slot is called by name, so the argument type must be exactly qulonglong; if no slot
        // matches, invokeMethod returns false and the assertion fails.
        ASSERT_TRUE(QMetaObject::invokeMethod(view, "setRequiredSpace", Q_ARG(qulonglong, bytes)));
        // The new need is judged against the folder's free space, which is asked for off this
        // thread, so the verdict is there only after a second wait.
        ASSERT_TRUE(settled());
    }
    // One channel, an interval and a need: what makes Start pressable.
    void makeReady(quint64 need = quint64(1) << 20)
    {
        // This record answers the form's own question to the recorder; the timeline has a separate
        // service and gets the same record further down. Both need it, running from 09:00 to 13:00
        // around the interval of 10:00 to 11:00.
        days->give(channel(1).GetFullId(), QDate(2031, 5, 6),
                   {record(utc(2031, 5, 6, 9), utc(2031, 5, 6, 13), 1, 1000)});
        ASSERT_TRUE(view->addChannel(channel(1)));
        // The timeline shows the day with a record under its selection: what Start queues.
        const QDateTime day = utc(2031, 5, 6);
        // The steps depend on each other: the channels and the day make the timeline ask its
        // service, the answer can be given only once that day has been asked for, and the
        // selection is set when a record is there to lie under it.
        timeline->setChannels(view->channels(), "test");
        timeline->view()->timelineScene()->setCurrentDay(day.date(), true, "test");
        ASSERT_TRUE(waitFor([&] { return timelineService.currentDay == day; }));
        // The day starts at midnight UTC, so 9 * 3600 and 13 * 3600 seconds give 09:00 and 13:00,
        // the same record as the one given above.
        timelineService.answer(channel(1).GetFullId(), day, {record(day.addSecs(9 * 3600), day.addSecs(13 * 3600), 1, 1000)});
        ASSERT_TRUE(waitFor([&] { return timeline->view()->timelineScene()->recordsCount() > 0; }));
        timeline->setSelection(utc(2031, 5, 6, 10), utc(2031, 5, 6, 11));
        view->setExportInterval(utc(2031, 5, 6, 10), utc(2031, 5, 6, 11));
        // Replaces the need worked out from the record by the one the caller chose. The macro is
        // required because a fatal failure inside a helper leaves only that helper.
        ASSERT_NO_FATAL_FAILURE(giveNeed(need));
        ASSERT_TRUE(startButton()->isEnabled());
    }
    void start()
    {
        ASSERT_TRUE(settled());
        ASSERT_TRUE(startButton()->isEnabled());
        // click() on a disabled button does nothing, so the check before it tells a form that was
        // not ready from a start that failed. The click runs its slots before returning, and the
        // button's new text can be checked at once.
        startButton()->click();
        ASSERT_EQ(closeButton()->text(), QStringLiteral("Cancel"));
    }

    std::unique_ptr<RsClient> client;
    boost::shared_ptr<Host> host;
    // Held by value, so it is destroyed after TearDown has deleted the timeline that was given its
    // address.
    FakeTimelineService timelineService;
    TimeLinePanel* timeline = nullptr;
    // Shared with the view through the seams: tests read the recorded starts and cancels here and
    // emit the service's reports from it.
    std::shared_ptr<FakeExportService> service = std::make_shared<FakeExportService>();
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    std::shared_ptr<FakeDayRecords> days = std::make_shared<FakeDayRecords>();
    ExportView* view = nullptr;
    QStringList captions;
    QString chosenFolder;
    bool userMayExport = true;
    // Keyed by the full id, so a ban applies to a channel on one server and not to the same uuid
    // on another.
    std::set<ChannelFullId> forbidden;
};

TEST_F(ExportViewTest, ANewTabShowsNotApplicableWithDisabledFieldsStartAndClose)
{
    // A new view asks for its folder's free space straight away, and the labels checked below are
    // final only once that answer is in.
    ASSERT_TRUE(settled());
    EXPECT_EQ(QStringLiteral("N/A"), required()->text());
    EXPECT_EQ(QStringLiteral("na"), required()->property("status").toString());
    EXPECT_TRUE(timeFieldsDisabled());
    EXPECT_FALSE(startButton()->isEnabled());
    EXPECT_EQ(QStringLiteral("Start"), startButton()->text());
    EXPECT_EQ(QStringLiteral("Close"), closeButton()->text());
    EXPECT_EQ(VIEW_ROLE_EXPORT, view->role());
    EXPECT_FALSE(view->id().isNull());
    EXPECT_EQ(4, ExportView::maxChannelCount());
    // The probe was asked for the folder itself, and the label names its mount point.
    EXPECT_EQ(QStringLiteral("/tmp/quorel-export-unit"), probe->asked().value(0));
    // The path in the label is the probe's root, not the export folder that was asked about.
    EXPECT_EQ(QStringLiteral("Disk /media/usb space available:"),
              child<QLabel>("spaceAvailableLabel")->text());

    // With no export running the button closes the tab; during a run the same button cancels.
    QSignalSpy closed(view, &ExportView::panelClosed);
    closeButton()->click();
    EXPECT_EQ(1, closed.count());
}

TEST_F(ExportViewTest, TheFirstChannelBecomesThePreviewAndTheFifthIsRefused)
{
    QSignalSpy has(view, &ExportView::exportHasChannels);
    QSignalSpy select(view, &ExportView::selectExportChannelRequested);
    // The signal is overloaded, so the spy must name the variant that carries the list.
    QSignalSpy active(view, QOverload<ChannelFullIdList>::of(&ExportView::activeChannelsListChanged));
    ASSERT_TRUE(view->addChannel(channel(3)));
    EXPECT_TRUE(timeFieldsEnabled());
    // The preview is the first channel chosen, not the first in order: after 1, 4 and 2 have been
    // added it is still 3, though the list itself reads 1, 2, 3, 4.
    EXPECT_EQ(channel(3), view->previewChannel());
    // The preview's one tile is an export tile.
    EXPECT_EQ(1, view->previewView()->findChildren<ExportCameraPanel*>().size());
    for (unsigned char i : {1, 4, 2}) {
        ASSERT_TRUE(view->addChannel(channel(i)));
        EXPECT_EQ(channel(3), view->previewChannel());
    }
    EXPECT_FALSE(view->addChannel(channel(5)));
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 4}), lastBytes(view->channels()));
    // Four accepted channels give four signals; the refused fifth adds none.
    EXPECT_EQ(4, select.count());
    EXPECT_EQ(4, active.count());
    EXPECT_EQ(4, view->activeChannels().size());
    ASSERT_EQ(4, has.count());
    EXPECT_TRUE(has.last().at(0).toBool());
    // One already chosen is accepted again, changing nothing.
    EXPECT_TRUE(view->addChannel(channel(2)));
    // The set is full at this point and the manager on its own would refuse channel 2, so the view
    // has to recognise a channel it already holds before the limit counts.
    EXPECT_EQ(4, view->channels().size());
    EXPECT_EQ(4, active.count());
}

TEST_F(ExportViewTest, ThePreviewTileKeepsItsOwnLookUnderTheFormsSkin)
{
    // The form's bar and the tile's label row share an object name; the form's dark
    // bar must not cover the bottom of the picture.
    ASSERT_TRUE(view->addChannel(channel(1)));
    // The widgets are shown first so that they are laid out and styled before their pixels are
    // read.
    view->show();
    ExportCameraPanel* tile = view->previewView()->findChild<ExportCameraPanel*>();
    ASSERT_NE(nullptr, tile);
    QFrame* tileRow = tile->findChild<QFrame*>(QStringLiteral("bottomFrame"));
    ASSERT_NE(nullptr, tileRow);
    QFrame* formBar = nullptr;
    // The search goes through all levels and finds both frames of that name, so the one outside
    // the tile is the form's bar.
    for (QFrame* frame : view->findChildren<QFrame*>(QStringLiteral("bottomFrame"))) {
        if (!tile->isAncestorOf(frame)) {
            formBar = frame;
        }
    }
    ASSERT_NE(nullptr, formBar);
    // Renders the widget onto a transparent picture with DrawChildren only, leaving out the window
    // background. A pixel that nothing painted keeps an alpha of 0, while a painted bar gives its
    // opaque colour.
    const auto corner = [](QWidget* widget) {
        QImage picture(widget->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture.pixel(1, 1);
    };
    // The form's bar is painted; the tile's row lets the picture through.
    EXPECT_EQ(qRgb(0x1b, 0x1f, 0x25), corner(formBar));
    EXPECT_EQ(0, qAlpha(corner(tileRow)));
}

TEST_F(ExportViewTest, RemovingThePreviewShowsTheGreatestUuidAndRemovingTheLastEmptiesEverything)
{
    // 0x20 goes in first to become the preview while being neither the smallest nor the greatest,
    // so the choice after its removal cannot be right by accident.
    for (unsigned char i : {0x20, 0x01, 0xF0, 0x05}) {
        ASSERT_TRUE(view->addChannel(channel(i)));
    }
    ASSERT_EQ(channel(0x20), view->previewChannel());
    ASSERT_TRUE(view->removeChannel(channel(0x20)));
    // 0x01, 0x05 and 0xF0 are left. The greatest by unsigned bytes is 0xF0; a signed comparison
    // would have picked 0x05.
    EXPECT_EQ(channel(0xF0), view->previewChannel());
    // Another one leaves the preview alone.
    ASSERT_TRUE(view->removeChannel(channel(0x01)));
    EXPECT_EQ(channel(0xF0), view->previewChannel());

    QSignalSpy has(view, &ExportView::exportHasChannels);
    ASSERT_TRUE(view->removeChannel(channel(0xF0)));
    EXPECT_EQ(channel(0x05), view->previewChannel());
    // One channel remains, so the tab still has channels and says nothing; only the removal that
    // empties it sends false.
    EXPECT_EQ(0, has.count());
    ASSERT_TRUE(view->removeChannel(channel(0x05)));
    EXPECT_FALSE(view->hasPreviewChannel());
    // The tile has to leave the preview together with the channel, otherwise the picture of a
    // channel no longer chosen would stay on show.
    EXPECT_TRUE(view->previewView()->activeChannelInfos().isEmpty());
    EXPECT_TRUE(timeFieldsDisabled());
    EXPECT_EQ(QStringLiteral("N/A"), required()->text());
    EXPECT_EQ(QStringLiteral("na"), required()->property("status").toString());
    ASSERT_EQ(1, has.count());
    EXPECT_FALSE(has.at(0).at(0).toBool());
    EXPECT_TRUE(view->activeChannels().isEmpty());
}

TEST_F(ExportViewTest, RequiredSpaceTextsAndTheStrictFreeSpaceThreshold)
{
    ASSERT_TRUE(view->addChannel(channel(1)));
    view->setExportInterval(utc(2031, 5, 6, 10), utc(2031, 5, 6, 11));
    const quint64 gib = quint64(1) << 30;
    struct Case {
        quint64 need;
        quint64 free;
        const char* text;
        const char* status;
        bool start;
    };
    // Exactly 1 GiB is still written as 1024.00 MiB, and one byte more switches to 1.00 GiB. The
    // free space must exceed the need: equal figures are "notenough", one byte more is "enough". A
    // need of zero counts as "enough" but leaves Start disabled, since there is nothing to write.
    const Case cases[] = {
        {gib, gib * 100, "1024.00 MiB", "enough", true},
        {gib + 1, gib * 100, "1.00 GiB", "enough", true},
        {0, gib * 100, "0.00 MiB", "enough", false},
        {gib, gib, "1024.00 MiB", "notenough", false},
        {gib, gib + 1, "1024.00 MiB", "enough", true},
        {gib * 5, gib * 5, "5.00 GiB", "notenough", false},
    };
    for (const Case& c : cases) {
        // Set before the need is given, because that step makes the form ask the probe again. The
        // field is atomic as the probe reads it on another thread.
        probe->available = c.free;
        SCOPED_TRACE(c.text);
        ASSERT_NO_FATAL_FAILURE(giveNeed(c.need));
        EXPECT_EQ(QString::fromLatin1(c.text), required()->text());
        EXPECT_EQ(QString::fromLatin1(c.status), required()->property("status").toString());
        EXPECT_EQ(c.start, startButton()->isEnabled());
    }
}

TEST_F(ExportViewTest, ANeedAboveFourGibibytesIsJudgedTheSameAfterAFolderChangeAndAShow)
{
    ASSERT_TRUE(view->addChannel(channel(1)));
    view->setExportInterval(utc(2031, 5, 6, 10), utc(2031, 5, 6, 11));
    const quint64 need = quint64(5) << 30;
    // Free space equal to the need is the sharpest case for the strict comparison, and it has to
    // give the same verdict on each of the ways the form comes to judge it.
    probe->available = need;
    ASSERT_NO_FATAL_FAILURE(giveNeed(need));
    EXPECT_EQ(need, view->requiredSpace());
    EXPECT_EQ(QStringLiteral("notenough"), required()->property("status").toString());

    // Cut to 32 bits the need would be 1 GiB, which this much free space covers.
    probe->available = need;
    chosenFolder = QStringLiteral("/tmp/quorel-export-other");
    // The click goes through the chooseFolder seam, and the changed folder makes the form ask for
    // free space again while the need stays as it was.
    child<QPushButton>("pathButton")->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(chosenFolder, child<QLineEdit>("pathEdit")->text());
    EXPECT_EQ(QStringLiteral("Browse directory for export"), captions.value(0));
    EXPECT_EQ(QStringLiteral("notenough"), required()->property("status").toString());
    EXPECT_FALSE(startButton()->isEnabled());
    view->show();
    ASSERT_TRUE(settled());
    EXPECT_EQ(QStringLiteral("notenough"), required()->property("status").toString());
    probe->available = need + 1;
    // The probe's new figure has no effect until somebody asks for it; hiding and showing the tab
    // brings the question. One byte above the need is enough to turn the verdict.
    view->hide();
    view->show();
    ASSERT_TRUE(settled());
    EXPECT_EQ(QStringLiteral("enough"), required()->property("status").toString());
    EXPECT_TRUE(startButton()->isEnabled());
}

TEST_F(ExportViewTest, FieldsAndTheTimelineSelectionFollowEachOtherWithoutEcho)
{
    // Wired as the central panel wires them.
    QObject::connect(view, &ExportView::exportIntervalChanged, timeline,
                     QOverload<const QDateTime&, const QDateTime&>::of(&TimeLinePanel::setSelection));
    // With both directions connected, a change could run round in a circle. The counts below show
    // where it stops.
    QObject::connect(timeline, &TimeLinePanel::selectionChanged, view, &ExportView::setExportInterval);
    ASSERT_TRUE(view->addChannel(channel(1)));
    // The timeline shows the day with a record, as it does under the export tab.
    const QDateTime day = utc(2031, 5, 6);
    timeline->setChannels(view->channels(), "test");
    timeline->view()->timelineScene()->setCurrentDay(day.date(), true, "test");
    ASSERT_TRUE(waitFor([&] { return timelineService.currentDay == day; }));
    timelineService.answer(channel(1).GetFullId(), day, {record(day.addSecs(9 * 3600), day.addSecs(13 * 3600), 1, 1000)});
    ASSERT_TRUE(waitFor([&] { return timeline->view()->timelineScene()->recordsCount() > 0; }));
    // The spies start after the set-up, so they see only the changes made from here on.
    QSignalSpy toTimeline(view, &ExportView::exportIntervalChanged);
    QSignalSpy fromTimeline(timeline, &TimeLinePanel::selectionChanged);

    view->setExportInterval(utc(2031, 5, 6, 10), utc(2031, 5, 6, 11, 30), 0, true);
    EXPECT_EQ(QDate(2031, 5, 6), child<QDateEdit>("fromDateEdit")->date());
    EXPECT_EQ(QTime(10, 0), child<QTimeEdit>("fromTimeEdit")->time());
    EXPECT_EQ(QTime(11, 30), child<QTimeEdit>("toTimeEdit")->time());
    // An interval that comes in from outside fills the fields without being announced again;
    // announcing it would send it straight back to the timeline.
    EXPECT_EQ(0, toTimeline.count());
    // From the timeline, an interval whose end is not after its start is ignored.
    view->setExportInterval(utc(2031, 5, 6, 12), utc(2031, 5, 6, 12));
    EXPECT_EQ(QTime(10, 0), child<QTimeEdit>("fromTimeEdit")->time());

    // Typed: the timeline's selection follows.
    child<QTimeEdit>("fromTimeEdit")->setTime(QTime(10, 15));
    // Only the start was typed, yet the signal carries the whole interval: the new 10:15 and the
    // stored end of 11:30.
    ASSERT_EQ(1, toTimeline.count());
    EXPECT_EQ(utc(2031, 5, 6, 10, 15), toTimeline.at(0).at(0).toDateTime());
    EXPECT_EQ(utc(2031, 5, 6, 11, 30), toTimeline.at(0).at(1).toDateTime());
    EXPECT_EQ(utc(2031, 5, 6, 10, 15), timeline->view()->selectionLeft());
    EXPECT_EQ(utc(2031, 5, 6, 11, 30), timeline->view()->selectionRight());
    // The timeline's answer, if any, comes back to equal fields and goes no further.
    QCoreApplication::processEvents();
    EXPECT_EQ(1, toTimeline.count());
    // Whether the timeline reports a selection it was just given is left open: none or one report
    // is accepted, a second would mean an echo.
    EXPECT_LE(fromTimeline.count(), 1);

    // A typed end not after the start: back to the stored interval, nothing sent.
    child<QTimeEdit>("toTimeEdit")->setTime(QTime(9, 0));
    // 09:00 lies before the start of 10:15, so the field returns to 11:30 and the stored interval
    // stays in force for both ends.
    EXPECT_EQ(QTime(11, 30), child<QTimeEdit>("toTimeEdit")->time());
    EXPECT_EQ(QTime(10, 15), child<QTimeEdit>("fromTimeEdit")->time());
    EXPECT_EQ(1, toTimeline.count());
}

TEST_F(ExportViewTest, WhileRunningSelectionsTicksAndRemovalsChangeNothingAndTheSelectionIsFrozen)
{
    makeReady();
    // Checked before the start as well, so that the false further down is known to come from the
    // running export.
    EXPECT_TRUE(view->timelineState().selectionEnabled);
    QSignalSpy running(view, &ExportView::exportRunning);
    start();
    ASSERT_EQ(1u, service->starts.size());
    EXPECT_EQ("/tmp/quorel-export-unit", service->starts[0].folder);
    ASSERT_EQ(1, running.count());
    EXPECT_TRUE(running.at(0).at(0).toBool());
    EXPECT_EQ(QStringLiteral("Export began"), status()->text());
    // The timeline's state is asked of the view, which withdraws the selection during a run so
    // that the interval on show stays the one being exported.
    EXPECT_FALSE(view->timelineState().selectionEnabled);
    EXPECT_FALSE(startButton()->isEnabled());
    // Disabled and checked at once: the pressed look marks the run, and the disabled state keeps a
    // second click from starting another.
    EXPECT_TRUE(startButton()->isChecked());
    EXPECT_FALSE(child<QLineEdit>("pathEdit")->isEnabled());
    EXPECT_TRUE(timeFieldsDisabled());

    view->setExportInterval(utc(2031, 5, 6, 1), utc(2031, 5, 6, 2));
    EXPECT_EQ(QTime(10, 0), child<QTimeEdit>("fromTimeEdit")->time());
    // The set has room and the channel is permitted, so the running export is the only ground for
    // the refusal.
    EXPECT_FALSE(view->addChannel(channel(2)));
    EXPECT_FALSE(view->removeChannel(channel(1)));
    EXPECT_EQ(1, view->channels().size());
    EXPECT_EQ(channel(1), view->previewChannel());
}

TEST_F(ExportViewTest, TheNameFieldRefusesEveryCharacterAFileNameCannotHold)
{
    QLineEdit* name = child<QLineEdit>("nameEdit");
    ASSERT_NE(nullptr, name->validator());
    // Each character stands in the middle of an otherwise good name, so the refusal is due to that
    // character and not to an empty or unfinished name.
    for (const QString bad : {"<", ">", ":", "\"", "\\", "?", "*", "|", "/"}) {
        QString text = QStringLiteral("cam") + bad + QStringLiteral("1.avi");
        int pos = 0;
        EXPECT_EQ(QValidator::Invalid, name->validator()->validate(text, pos)) << bad.toStdString();
    }
    // The colons of the time are written as underscores here, since a colon is among the refused
    // characters. The text and the position are variables because validate() takes both by
    // reference.
    QString good = QStringLiteral("Camera 1_2031-05-06T10_00_00Z.avi");
    int pos = 0;
    EXPECT_EQ(QValidator::Acceptable, name->validator()->validate(good, pos));
    EXPECT_TRUE(name->isReadOnly());
}

TEST_F(ExportViewTest, BelowTwelveHundredSeventyPixelsTheCompactLayoutAndSameModeResizesRebuildNothing)
{
    // isVisible() is false for a child of a hidden window, so the checks on the line and the
    // status label mean something only once the view is shown.
    view->show();
    QFrame* bottom = child<QFrame>("bottomFrame");
    QFrame* line = child<QFrame>("line");
    EXPECT_FALSE(view->property("mode").toBool());
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(bottom, status()->parentWidget());
    // The layout's address serves as its identity: the same pointer after a resize means that
    // nothing was rebuilt.
    const QLayout* wide = bottom->layout();
    ASSERT_NE(nullptr, wide);
    // Still at or above 1270, so the mode stays wide and the layout must be the same object.
    view->resize(1300, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(wide, bottom->layout());

    // 1269 is the greatest width of the compact mode, and the 1270 used at the end is the smallest
    // of the wide one.
    view->resize(1269, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->property("mode").toBool());
    EXPECT_TRUE(line->isVisible());
    const QLayout* compact = bottom->layout();
    EXPECT_NE(wide, compact);
    view->resize(900, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(compact, bottom->layout());

    view->resize(1270, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->property("mode").toBool());
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(status()->isVisible());
}

TEST_F(ExportViewTest, AShowReportsAtOnceAndReselectsTheChannelsOneSecondLaterWithOneTimer)
{
    ASSERT_TRUE(view->addChannel(channel(2)));
    ASSERT_TRUE(view->addChannel(channel(1)));
    // The spies are set up after the channels were added, so the requests sent by addChannel
    // itself are not counted.
    QSignalSpy running(view, &ExportView::exportRunning);
    QSignalSpy shown(view, &ExportView::panelShowed);
    QSignalSpy select(view, &ExportView::selectExportChannelRequested);
    view->show();
    ASSERT_EQ(1, running.count());
    EXPECT_FALSE(running.at(0).at(0).toBool());
    EXPECT_EQ(1, shown.count());
    // The channels are requested again by a timer, so at the moment of the show there is no
    // request yet.
    EXPECT_EQ(0, select.count());
    // This second show falls within the first one's second of waiting. A timer for each show would
    // request both channels twice and give four requests.
    view->hide();
    view->show();
    EXPECT_EQ(2, shown.count());
    ASSERT_TRUE(waitFor([&] { return select.count() >= 2; }, 10000));
    // Two of the reports came with the two shows; the third is there by the time the channels have
    // been requested again.
    EXPECT_EQ(3, running.count());
    // Nothing more follows: the second show started no timer of its own.
    spin(1500);
    ASSERT_EQ(2, select.count());
    // The requests follow the order of the set, by uuid, and not the order of adding, in which
    // channel 2 came first.
    EXPECT_EQ(uuidEndingWith(1), select.at(0).at(0).value<ChannelFullId>().first);
    EXPECT_EQ(uuidEndingWith(2), select.at(1).at(0).value<ChannelFullId>().first);
}

TEST_F(ExportViewTest, AProbeFailureLogsAndMovesTheFolderToTheDesktop)
{
    LogCapture log;
    probe->ok = false;
    child<QLineEdit>("pathEdit")->setText(QStringLiteral("/nowhere/at/all"));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The probe answers off this thread, so the field changes some time after the text was set.
    ASSERT_TRUE(waitFor([&] { return child<QLineEdit>("pathEdit")->text() == desktop; }));
    // The log is expected to name the path without its last part: /nowhere/at/all was set,
    // /nowhere/at is reported. Find gives a position, so 0 or more means that the text is there.
    EXPECT_GE(log.Find("Can't calc avail space for path: /nowhere/at | Change path to: " + desktop.toStdString()), 0);
    // An emptied folder takes the same way: the files never go to the current folder.
    probe->ok = true;
    child<QLineEdit>("pathEdit")->setText(QString());
    // Read without a wait in between: for an empty text the move to the desktop happens within
    // setText, while a failed probe has to be waited for.
    EXPECT_EQ(desktop, child<QLineEdit>("pathEdit")->text());
}

TEST_F(ExportViewTest, WithoutTheRightsNothingIsAddedOrExportedThroughTheSlots)
{
    LogCapture log;
    forbidden.insert(channel(7).GetFullId());
    EXPECT_FALSE(view->addChannel(channel(7)));
    EXPECT_TRUE(view->channels().isEmpty());
    // A refusal gives only false to its caller, so the log line is what tells it from a full set.
    EXPECT_GE(log.Find("addChannel refused"), 0);

    // The form becomes startable while the user still has the right. Taking it away afterwards
    // leaves the button enabled, so the click reaches the slot and the check made there is the one
    // under test.
    makeReady();
    userMayExport = false;
    startButton()->click();
    EXPECT_TRUE(service->starts.empty());
    EXPECT_EQ(QStringLiteral("Close"), closeButton()->text());
    // The click itself toggles a checkable button, so a refused start must put the button back or
    // it would look as if an export were running.
    EXPECT_FALSE(startButton()->isChecked());
    EXPECT_GE(log.Find("startExport refused"), 0);
}

TEST_F(ExportViewTest, AStartWithNoRecordLeftToQueueSaysSoAndStaysStartable)
{
    makeReady();
    // The one chosen channel lost its export right since it was chosen.
    forbidden.insert(channel(1).GetFullId());
    QSignalSpy running(view, &ExportView::exportRunning);
    startButton()->click();
    EXPECT_TRUE(service->starts.empty());
    // Listeners hear nothing of this attempt: a true without a later false would leave them in the
    // running state.
    EXPECT_EQ(0, running.count());
    EXPECT_EQ(QStringLiteral("warning"), statusClass());
    EXPECT_TRUE(status()->text().startsWith(QStringLiteral("Nothing to export")));
    // The failure lies in the rights and not in the form, so the button stays usable and the next
    // click checks the rights afresh.
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_FALSE(startButton()->isChecked());
    EXPECT_EQ(QStringLiteral("Close"), closeButton()->text());
    EXPECT_FALSE(view->isExportRunning());
    EXPECT_TRUE(view->timelineState().selectionEnabled);
    // Allowed again, the same Start runs.
    forbidden.clear();
    // Nothing was prepared anew in between, which shows that the failed attempt left the channel,
    // the interval and the need as they were.
    start();
    EXPECT_EQ(1u, service->starts.size());
}

TEST_F(ExportViewTest, StatusesFinishWithErrorsAsErrorAndCleanRunsAsSuccess)
{
    makeReady();
    // A clean run.
    start();
    emit service->exportRecordStarted(QStringLiteral("Camera 1_2031-05-06T10_00_00Z.avi"));
    emit service->exportStatus(EXPORT_STATUS_TYPE_NORMAL, QStringLiteral("Exporting /tmp/x.avi"));
    emit service->exportProgress(0, 40);
    // The reports are emitted on this thread but received through the event queue, so the label
    // changes only once events are processed. They arrive in order, so the earlier file name is in
    // place by then.
    ASSERT_TRUE(waitFor([&] { return status()->text() == QStringLiteral("Exporting /tmp/x.avi"); }));
    EXPECT_EQ(QStringLiteral("Camera 1_2031-05-06T10_00_00Z.avi"), child<QLineEdit>("nameEdit")->text());
    // The first argument of the progress report is for the whole run and the second for the
    // current record; 0 and 40 would show if the two bars were swapped.
    EXPECT_EQ(40, child<QProgressBar>("progressBar")->value());
    service->finish(0);
    ASSERT_TRUE(waitFor([&] { return !view->isExportRunning(); }));
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Export finished: 0 records successful."), status()->text());
    // The one record queued was started: nothing fell short.
    EXPECT_EQ(QStringLiteral("success"), statusClass());
    // The end of the queue reports 100 for both bars after its closing message, so both end full
    // whatever the last record's progress was.
    EXPECT_EQ(100, child<QProgressBar>("progressBarTotal")->value());
    EXPECT_EQ(100, child<QProgressBar>("progressBar")->value());
    EXPECT_TRUE(child<QLineEdit>("nameEdit")->text().isEmpty());
    EXPECT_EQ(QStringLiteral("Close"), closeButton()->text());

    // A run with a failed file: the error stays until the end, which says "error".
    start();
    emit service->exportStatus(EXPORT_STATUS_TYPE_ERROR, QStringLiteral("The file download failed."));
    // An ordinary status sent right after the error: the form must not let it cover the message of
    // the failed file.
    emit service->exportStatus(EXPORT_STATUS_TYPE_NORMAL, QStringLiteral("Exporting /tmp/y.avi"));
    ASSERT_TRUE(waitFor([&] { return statusClass() == QStringLiteral("error"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("The file download failed."), status()->text());
    // One record succeeded and the service's closing text sounds like success, but the error seen
    // during the run decides the class of the result.
    service->finish(1);
    ASSERT_TRUE(waitFor([&] { return !view->isExportRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Export finished: 1 records successful."), status()->text());
    EXPECT_EQ(QStringLiteral("error"), statusClass());
}

TEST_F(ExportViewTest, CancelAfterALanguageChangeCancelsAndEndsAtZeroWithStartAndClose)
{
    makeReady();
    start();
    emit service->exportProgress(50, 70);
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the texts have been set anew by the next
    // line. A button put back to its idle text here would read "Close" during a run.
    QCoreApplication::sendEvent(view, &change);
    EXPECT_EQ(QStringLiteral("Cancel"), closeButton()->text());
    QSignalSpy closed(view, &ExportView::panelClosed);
    closeButton()->click();
    // The click has to follow the running state: it cancels the export and leaves the tab open.
    EXPECT_EQ(0, closed.count());
    EXPECT_EQ(1, service->cancels);
    // The buttons are back at once, before any event is processed; the service's message is queued
    // and has to be waited for on a later line.
    EXPECT_EQ(QStringLiteral("Start"), startButton()->text());
    EXPECT_EQ(QStringLiteral("Close"), closeButton()->text());
    ASSERT_TRUE(waitFor([&] { return status()->text() == QStringLiteral("Export cancelled."); }));
    ASSERT_TRUE(settled());
    // The earlier 50 and 70 are queued ahead of the zeros that the cancel reports, so both bars
    // end at 0.
    EXPECT_EQ(0, child<QProgressBar>("progressBarTotal")->value());
    EXPECT_EQ(0, child<QProgressBar>("progressBar")->value());
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_FALSE(startButton()->isChecked());

    // A forced stop only while running.
    view->stopExport();
    // The view is idle, so the call must not reach the service and the count stays at the one
    // cancel made by the button.
    EXPECT_EQ(1, service->cancels);
    start();
    view->stopExport();
    EXPECT_EQ(2, service->cancels);
    EXPECT_FALSE(view->isExportRunning());
}

// Start waits until every chosen channel's records of the interval have come: a
// channel whose recorder is slow to answer holds it, and the form says why. A day whose
// records could not be had is named in the form and in the result, never left out unsaid.
TEST_F(ExportViewTest, StartWaitsForEveryChosenChannelsRecordsAndNamesThoseThatCouldNotBeHad)
{
    const QDate day(2031, 5, 6);
    for (unsigned char c : {1, 2}) {
        // A byte a second: the need is the seconds within the interval.
        days->give(channel(c).GetFullId(), day, {record(utc(2031, 5, 6, 9), utc(2031, 5, 6, 13, 0, 0), 1, 14401)});
    }
    // The second channel's answer is held at the gate while the first one's comes through, which
    // leaves the collection half done for as long as the checks need.
    days->hold(channel(2).GetFullId(), true);
    ASSERT_TRUE(view->addChannel(channel(1)));
    ASSERT_TRUE(view->addChannel(channel(2)));
    view->setExportInterval(utc(2031, 5, 6, 10), utc(2031, 5, 6, 11));
    // The recorder counts a question before it waits at the gate, so two questions are seen
    // although one is still unanswered. The space check is waited out so that the collection is
    // the only thing holding Start back.
    ASSERT_TRUE(waitFor([&] { return days->asked() >= 2 && !view->isCheckingSpace(); }));
    EXPECT_TRUE(view->isCollectingRecords());
    EXPECT_FALSE(startButton()->isEnabled());
    EXPECT_EQ(QStringLiteral("Asking the recorders for the records of the interval..."), status()->text());
    startButton()->click();
    EXPECT_TRUE(service->starts.empty());

    days->hold(channel(2).GetFullId(), false);
    ASSERT_TRUE(settled());
    // Both ends count: 10:00:00 to 11:00:00 is 3601 seconds, at a byte each, for two channels,
    // 7202 in all.
    EXPECT_EQ(quint64(2 * 3601), view->requiredSpace());
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_TRUE(status()->text().isEmpty()) << status()->text().toStdString();
    start();
    ASSERT_EQ(1u, service->starts.size());
    ASSERT_EQ(2u, service->starts[0].records.size());
    // The recorder told one record from 09:00 to 13:00 for each channel; what reaches the service
    // is cut to the interval chosen.
    for (const auto& entry : service->starts[0].records) {
        ASSERT_EQ(1u, entry.second.size());
        EXPECT_EQ(utc(2031, 5, 6, 10), Conversions::sdkTimeToDateTime(entry.second[0].begin));
        EXPECT_EQ(utc(2031, 5, 6, 11), Conversions::sdkTimeToDateTime(entry.second[0].end));
    }
    service->finish(2);
    ASSERT_TRUE(waitFor([&] { return !view->isExportRunning(); }));

    // The second channel's recorder refuses its day: the form names it and Start
    // offers the first channel's records; the result names it again, as an error.
    days->refuse(channel(2).GetFullId(), true);
    // The changed interval makes the form ask the recorders again, and only now does the refusal
    // take effect.
    view->setExportInterval(utc(2031, 5, 6, 10, 30), utc(2031, 5, 6, 11));
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    // 10:30:00 to 11:00:00 is 1801 seconds, from the first channel alone; the refused one adds
    // nothing to the need.
    EXPECT_EQ(quint64(1801), view->requiredSpace());
    EXPECT_TRUE(startButton()->isEnabled());
    start();
    ASSERT_EQ(2u, service->starts.size());
    // The refused channel is missing from the service's map altogether instead of standing there
    // with an empty list.
    EXPECT_EQ(1u, service->starts[1].records.size());
    service->finish(1);
    ASSERT_TRUE(waitFor([&] { return !view->isExportRunning(); }));
    QCoreApplication::processEvents();
    // The service's closing line is kept and the left-out day is added below it. No file failed in
    // this run, so the missing records alone turn the result into an error.
    EXPECT_EQ(QStringLiteral("Export finished: 1 records successful.\n"
                             "Left out, their records could not be had: Camera 2 2031-05-06"),
              status()->text());
    EXPECT_EQ(QStringLiteral("error"), statusClass());
}

// The form names the days left out before Start, as a warning.
TEST_F(ExportViewTest, TheFormNamesTheDaysWhoseRecordsCouldNotBeHad)
{
    // This record ends at 13:00, ten hours before the interval begins. The first channel therefore
    // answers properly but has nothing to offer, and the warning comes from the second channel
    // only.
    days->give(channel(1).GetFullId(), QDate(2031, 5, 6), {record(utc(2031, 5, 6, 9), utc(2031, 5, 6, 13), 1, 14401)});
    days->refuse(channel(2).GetFullId(), true);
    ASSERT_TRUE(view->addChannel(channel(1)));
    ASSERT_TRUE(view->addChannel(channel(2)));
    // Two hours around midnight touch two days, and each day refused is named on its own.
    view->setExportInterval(utc(2031, 5, 6, 23), utc(2031, 5, 7, 1));
    ASSERT_TRUE(settled());
    EXPECT_EQ(QStringLiteral("These records could not be had and are left out: Camera 2 2031-05-06, Camera 2 2031-05-07"),
              status()->text());
    EXPECT_EQ(QStringLiteral("warning"), statusClass());
    // The first channel has no record in the interval: nothing to start.
    EXPECT_FALSE(startButton()->isEnabled());
}

// An interval across days: each day is asked of the recorder, the space needed counts
// them all, and a record that the days' answers cut at midnight is one file again.
TEST_F(ExportViewTest, AnIntervalAcrossDaysAsksEachDayAndARecordAcrossMidnightStaysOne)
{
    const QDateTime begin = utc(2031, 5, 6, 22);
    const QDateTime end = utc(2031, 5, 7, 2);  // 14401 seconds, a byte each
    // Both parts carry the size of the whole record, 14401, and not their own share. Adding the
    // two figures would count the record twice.
    RecordItem before = record(begin, utc(2031, 5, 6, 23, 59, 59), 1, 14401);
    RecordItem after = record(utc(2031, 5, 7), end, 1, 14401);
    for (RecordItem* part : {&before, &after}) {
        // The flag and the limits of the whole record let the two parts be recognised as one and
        // give the span over which the size is spread.
        part->cut = true;
        part->recordBegin = Conversions::dateTimeToSdkTime(begin);
        part->recordEnd = Conversions::dateTimeToSdkTime(end);
    }
    const ChannelFullId id = channel(1).GetFullId();
    // The record of the day before must stay out of the two intervals that begin on the 6th and
    // count only in the one that begins on the 5th.
    days->give(id, QDate(2031, 5, 5), {record(utc(2031, 5, 5, 10), utc(2031, 5, 5, 11), 1, 3601)});
    days->give(id, QDate(2031, 5, 6), {before});
    days->give(id, QDate(2031, 5, 7), {after, record(utc(2031, 5, 7, 3), utc(2031, 5, 7, 3, 10), 1, 601)});
    ASSERT_TRUE(view->addChannel(channel(1)));

    // 23:00 to 02:00 is 10801 seconds of the long record and 03:00 to 03:05 is 301 of the short
    // one. From 10:30 on the 5th, 1801 more come in and the long record counts in full with 14401.
    // 23:00 to 01:00 gives 7201. The last column is the number of calendar days touched.
    const struct {
        QDateTime from;
        QDateTime to;
        quint64 need;
        int days;
    } cases[] = {
        {utc(2031, 5, 6, 23), utc(2031, 5, 7, 3, 5), 10801 + 301, 2},
        {utc(2031, 5, 5, 10, 30), utc(2031, 5, 7, 3, 5), 1801 + 14401 + 301, 3},
        {utc(2031, 5, 6, 23), utc(2031, 5, 7, 1), 7201, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString());
        // The counter runs on over the whole test, so the difference is taken. Each new interval
        // asks for all its days again, including those already answered for the one before.
        const int asked = days->asked();
        view->setExportInterval(c.from, c.to);
        ASSERT_TRUE(settled());
        EXPECT_EQ(c.need, view->requiredSpace());
        EXPECT_EQ(c.days, days->asked() - asked);
    }
    start();
    ASSERT_EQ(1u, service->starts.size());
    const RecordsList& written = service->starts[0].records[id];
    // The start uses the last interval of the table. Two entries here would mean two files, split
    // at midnight.
    ASSERT_EQ(1u, written.size());
    EXPECT_EQ(utc(2031, 5, 6, 23), Conversions::sdkTimeToDateTime(written[0].begin));
    EXPECT_EQ(utc(2031, 5, 7, 1), Conversions::sdkTimeToDateTime(written[0].end));
}

// What one export collects is bounded: a busy honest recorder's month of four channels,
// a record a minute, is just inside and is started whole; one that tells a record more
// leaves nothing collected, the form says so and Start exports no cut set.
TEST_F(ExportViewTest, AMonthOfARecordAMinuteOnFourChannelsIsExportedAndOneRecordMoreIsNot)
{
    const QDate first(2031, 5, 1);
    const int dayCount = 31;
    const QDate last = first.addDays(dayCount - 1);
    // Builds 1440 records for a day, each from second 0 to second 59 of its minute, so that
    // neighbours touch without overlapping.
    const auto minutes = [](const QDate& day) {
        RecordsList out;
        const QDateTime start(day, QTime(0, 0), Qt::UTC);
        for (int i = 0; i < 24 * 60; ++i) {
            out.push_back(record(start.addSecs(60 * i), start.addSecs(60 * i + 59), 1, 60));
        }
        return out;
    };
    for (unsigned char c = 1; c <= 4; ++c) {
        for (int d = 0; d < dayCount; ++d) {
            days->give(channel(c).GetFullId(), first.addDays(d), minutes(first.addDays(d)));
        }
        ASSERT_TRUE(view->addChannel(channel(c)));
    }
    // 4 channels * 31 days * 1440 minutes are 178560 records. If the constant changes, the test
    // stops here instead of checking a case that is no longer on the edge.
    ASSERT_EQ(4 * dayCount * 24 * 60, kMaxExportRecords) << "the honest month is the bound";
    const QDateTime from(first, QTime(0, 0), Qt::UTC);
    // The last second of the month belongs to the interval, so the record from 23:59:00 to
    // 23:59:59 goes in whole.
    const QDateTime to(last, QTime(23, 59, 59), Qt::UTC);
    const QString bound = QStringLiteral("The interval holds more than %1 records, more than one export takes: "
                                         "choose a shorter interval or fewer channels.")
                              .arg(kMaxExportRecords);
    // settled() waits for the usual time; collecting this many records gets two minutes.
    const auto collected = [&] {
        return waitFor([&] { return !view->isCheckingSpace() && !view->isCollectingRecords(); }, 120000);
    };

    const struct {
        const char* peer;
        bool oneMore;
    } cases[] = {
        {"a recorder that tells one record more", true},
        {"an honest recorder, a record a minute", false},
    };
    // The case over the bound comes first, so the second also shows that the warning and the
    // missing need are cleared once the set fits again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        RecordsList lastDay = minutes(last);
        if (c.oneMore) {
            // A single extra record from 23:59:29 to 23:59:59 brings the total to 178561, one
            // above the bound.
            lastDay.push_back(record(to.addSecs(-30), to, 1, 30));
        }
        // give() replaces the day's whole list, so the extra record of the first case is gone in
        // the second.
        days->give(channel(4).GetFullId(), last, lastDay);
        // Asked for anew, as after a change of the interval.
        view->setExportInterval(from, to.addSecs(-1));
        view->setExportInterval(from, to);
        ASSERT_TRUE(collected());
        const std::size_t startsBefore = service->starts.size();
        if (c.oneMore) {
            EXPECT_FALSE(startButton()->isEnabled());
            EXPECT_EQ(bound, status()->text());
            EXPECT_EQ(QStringLiteral("warning"), statusClass());
            // The need is not shown for a part of the records: a figure for a cut set would look
            // like that of the whole interval.
            EXPECT_EQ(QStringLiteral("N/A"), required()->text());
            startButton()->click();
            EXPECT_EQ(startsBefore, service->starts.size());
            EXPECT_FALSE(view->isExportRunning());
        } else {
            EXPECT_TRUE(status()->text().isEmpty()) << status()->text().toStdString();
            EXPECT_NE(QStringLiteral("N/A"), required()->text());
            EXPECT_GT(view->requiredSpace(), 0u);
            ASSERT_NO_FATAL_FAILURE(start());
            ASSERT_EQ(startsBefore + 1, service->starts.size());
            std::size_t queued = 0;
            for (const auto& entry : service->starts.back().records) {
                queued += entry.second.size();
            }
            // Neighbouring records follow each other within a second and still stay separate, as
            // none of them is marked as cut at midnight; each one told is queued.
            EXPECT_EQ(std::size_t(kMaxExportRecords), queued);
        }
    }
}

// ---------------------------------------------------------------- preview tile

TEST_F(ExportViewTest, TheExportTileOpensTheCameraMenuOnARightClick)
{
    // The tile is built directly, without the view, so the menu is checked apart from the form and
    // the preview.
    ExportCameraPanel tile(nullptr, nullptr, boost::weak_ptr<CameraPanelHost>(host));
    tile.resize(320, 240);
    tile.show();
    EXPECT_EQ(Qt::CustomContextMenu, tile.contextMenuPolicy());
    int opened = 0;
    // The hook receives the menu in place of a user, so the test does not stop in an open menu.
    // Returning a null action means that nothing was chosen, and the cast gives the lambda the
    // return type QAction*.
    ModalRunner::ScopedMenuHook hook([&](QMenu& menu, const QPoint&) {
        ++opened;
        EXPECT_NE(nullptr, qobject_cast<CameraMenu*>(&menu));
        return static_cast<QAction*>(nullptr);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), tile.mapToGlobal(QPoint(20, 20)));
    // Delivered before the call returns, so the count can be checked without waiting; exactly one
    // shows that a single right click does not open the menu twice.
    QCoreApplication::sendEvent(&tile, &event);
    EXPECT_EQ(1, opened);
}

}  // namespace
