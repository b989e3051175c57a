// The tile's context menu against the real recorder client and simulated
// recorders, answered through the shell's modal seam: the "Set Camera" lists
// by servers, rights and streams, the export tile, the stream entries, "Set
// Layout" with the layout panel, the button bar and its submenu guard.

#include "CameraLayout.h"
#include "CameraMenuTestSupport.h"
#include "CameraMenuTop.h"
#include "CameraSubMenu.h"
#include "QuickReplayPanel.h"

#include <QPushButton>
#include <QTest>

using namespace cameratest;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// A tile of a view as far as the menu cares: the channel chosen in "Set Camera"
// is put on it, it has a view id, and it counts its close requests.
class ViewTile : public CameraPanel
{
public:
    ViewTile(boost::weak_ptr<CameraPanelHost> host)
        : CameraPanel(nullptr, nullptr, host, true)
    {
    }
    bool isViewPanel() const override { return true; }
    bool assignFromMenu(const ChannelInfo& channel, const QString&) override
    {
        // The text argument is not used; the channel is assigned just as the tests do it directly.
        return assignChannel(channel, 0, false);
    }
    QUuid viewId() const override { return view; }
    // Counts instead of closing, so the tile stays usable after a click on the close button.
    void doClose() override { ++closes; }

    // A random id of its own, by which a test can tell that a layout change was meant for this
    // tile's view.
    QUuid view = QUuid::createUuid();
    int closes = 0;
};

}  // namespace

// A tile of the export tab; the menu knows it by its class name.
class ExportCameraPanel : public CameraPanel
{
    Q_OBJECT

public:
    // Q_OBJECT gives this class its own name in the meta object; ViewTile, without the macro, goes
    // by the name of its base there. The macro is also why the .moc file is included further down.
    ExportCameraPanel(boost::weak_ptr<CameraPanelHost> host)
        : CameraPanel(nullptr, nullptr, host, true)
    {
    }
};

namespace {

// A live channel with main and sub stream (the simulator's default).
const QString kStreams = QStringLiteral(",Set main stream,Set sub stream,Auto select stream");

// Makes one channel per name, with names[i] on channel i. With "cam1", "Cam2", "Cam10", "alpha"
// and "Zeta", channel 3 is "alpha" and channel 4 is "Zeta".
recsim::Config NamedRecorder(const std::vector<std::string>& names)
{
    recsim::Config config = recsim::Config::Make(static_cast<int>(names.size()), kLogin, kPassword);
    for (size_t i = 0; i < names.size(); ++i) {
        config.channels[i].name = names[i];
    }
    return config;
}

// The tests here talk to the menu through Show(): it opens the tile's menu, passes it to the
// callback, chooses the action the callback returns (none for nullptr) and gives back the entries
// as text. In that text a submenu's entries stand in square brackets and a disabled entry has a
// leading "-".
class CameraMenuTest : public MenuSuite
{
protected:
    ViewTile* MakeViewTile()
    {
        ViewTile* tile = new ViewTile(host);
        tiles.emplace_back(tile);
        tile->resize(400, 300);
        tile->show();
        return tile;
    }
};

// Goes from no server to one and then two, as the shape of "Set Camera" depends on that number:
// absent, a flat list of channels, or one submenu per server.
TEST_F(CameraMenuTest, SetCameraListsTheOnlineServersChannelsByNameRightAndStream)
{
    ViewTile* tile = MakeViewTile();
    // No server at all: no "Set Camera".
    EXPECT_EQ(QStringLiteral("Set Layout[]"), Show(tile));

    recsim::RecorderSimulator& first = StartRecorder(NamedRecorder({"cam1", "Cam2", "Cam10", "alpha", "Zeta"}));
    ASSERT_TRUE(Store(first, QStringLiteral("First")));
    ASSERT_TRUE(StatusKnown(first, 0));
    // Channel 3 is "alpha", which therefore drops out of the list, while the tile's own channel 1,
    // "Cam2", stays in it as disabled.
    SetChannelRights(Channel(first, 3), false, true);
    ASSERT_TRUE(tile->assignChannel(Channel(first, 1), 0, false));

    // One server: its channels directly in "Set Camera", byte-wise by name
    // (capitals first, "Cam10" before "Cam2"); no live right: missing;
    // the tile's own channel disabled.
    CameraSubMenu* setCamera = nullptr;
    EXPECT_EQ(QStringLiteral("Set Camera[Cam10,-Cam2,Zeta,cam1],Set Layout[]") + kStreams,
              Show(tile, [&](CameraMenu& menu) {
                  // Kept beyond the callback: the submenu still exists after the menu has closed,
                  // and its object name is read then.
                  setCamera = menu.setCameraMenu();
                  Grab(menu, QStringLiteral("camera_menu"));
                  // No mouse move has reached the menu in this test, and without one a submenu
                  // shuts itself again. Setting the flag by hand lets it open for the picture.
                  setCamera->setMayShow(true);
                  setCamera->popup(QPoint(200, 40));
                  Grab(*setCamera, QStringLiteral("camera_menu_set_camera"));
                  setCamera->hide();
                  return nullptr;
              }));
    ASSERT_NE(nullptr, setCamera);
    EXPECT_EQ(QStringLiteral("servermenu"), setCamera->objectName());

    // Choosing an entry puts that channel on the tile.
    Show(tile, [&](CameraMenu& menu) { return Find(*menu.setCameraMenu(), QStringLiteral("Zeta")); });
    // From here on "Zeta" is the tile's own channel, which is why the expected text further down
    // has the "-" there and no longer at "Cam2".
    EXPECT_TRUE(tile->channel() == Channel(first, 4));

    // Two servers: one submenu each, titled with the server's name, in the client's order.
    recsim::RecorderSimulator& second = StartRecorder(NamedRecorder({"b2", "B1"}));
    ASSERT_TRUE(Store(second, QStringLiteral("Second")));
    ASSERT_TRUE(StatusKnown(second, 0));
    QStringList objectNames;
    const QString entries = Show(tile, [&](CameraMenu& menu) {
        objectNames << menu.setCameraMenu()->objectName();
        for (QAction* action : menu.setCameraMenu()->actions()) {
            // With two servers each entry of "Set Camera" has a submenu of its own, so menu() can
            // be used directly; with one server the entries are the channels themselves.
            objectNames << action->menu()->objectName();
        }
        return nullptr;
    });
    QStringList servers;
    // The expected text is put together in the order GetServers() returns, so the test does not
    // depend on which server the client lists first. The endpoint tells which channel list belongs
    // to which.
    for (const ServerInfo& si : client->GetServers()) {
        servers << QString::fromStdString(si.GetName())
                       + (si.GetEndpoint() == first.Endpoint() ? QStringLiteral("[Cam10,Cam2,-Zeta,cam1]")
                                                               : QStringLiteral("[B1,b2]"));
    }
    EXPECT_EQ(QStringLiteral("Set Camera[") + servers.join(QLatin1Char(',')) + QStringLiteral("],Set Layout[]") + kStreams,
              entries);
    EXPECT_EQ((QStringList{QStringLiteral("setcameramenu"), QStringLiteral("servermenu"), QStringLiteral("servermenu")}),
              objectNames);
}

TEST_F(CameraMenuTest, ExportTileHasNoSetCameraNoStreamsAndNoCloseOrFullScreen)
{
    recsim::Config config = Recorder(2);
    // With a mobile stream the channel offers all three streams. Missing stream entries are then
    // due to the export tile and not to a channel that has nothing to choose.
    config.channels[0].mobileStream = true;
    recsim::RecorderSimulator& sim = StartRecorder(config);
    ASSERT_TRUE(Store(sim));
    ASSERT_TRUE(StatusKnown(sim, 0));
    menuHost->tab = CameraPanelHost::TAB_EXPORT;
    ExportCameraPanel* tile = new ExportCameraPanel(host);
    tiles.emplace_back(tile);
    tile->resize(400, 300);
    tile->show();
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    ASSERT_TRUE(WaitFor([&] { return tile->supportedStreams() == 2; }));
    // Both flags start as true, so they can only be false below if the callback ran and read the
    // buttons.
    bool closeEnabled = true;
    bool fullScreenEnabled = true;
    EXPECT_EQ(QString(), Show(tile, [&](CameraMenu& menu) {
                  closeEnabled = menu.top()->form().closeButton->isEnabled();
                  fullScreenEnabled = menu.top()->form().fullscreenButton->isEnabled();
                  return nullptr;
              }));
    EXPECT_FALSE(closeEnabled);
    EXPECT_FALSE(fullScreenEnabled);
}

// The number of supported streams is 0 for main only, 1 with a sub stream and 2 with a mobile
// stream as well. A channel with main only gets no stream entries at all, not even the automatic
// choice.
TEST_F(CameraMenuTest, StreamEntriesFollowTheChannelsStreamsAndTheExportTab)
{
    recsim::Config config = Recorder(3);
    config.channels[0].subStream = false;
    config.channels[1].subStream = true;
    config.channels[2].subStream = true;
    config.channels[2].mobileStream = true;
    recsim::RecorderSimulator& sim = StartRecorder(config);
    ASSERT_TRUE(Store(sim));
    ASSERT_TRUE(StatusKnown(sim, 0));
    struct Case {
        int channel;
        int supported;
        int streamType;
        const char* streams;
    };
    const Case cases[] = {
        {0, 0, -1, ""},
        {1, 1, 1, "Set main stream,Set sub stream,Auto select stream"},
        {2, 2, 2, "Set main stream,Set sub stream,Set mobile stream,Auto select stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        CameraPanel* tile = MakeTile();
        ASSERT_TRUE(tile->assignChannel(Channel(sim, c.channel), 0, false));
        // The streams become known some time after the channel is assigned, so the menu is opened
        // only when the count is right.
        ASSERT_TRUE(WaitFor([&] { return tile->supportedStreams() == c.supported; }));
        tile->setStreamType(c.streamType, std::string());
        QString checked;
        QString entries = Show(tile, [&](CameraMenu& menu) {
            // All four actions exist for every channel, even where the menu does not list them, so
            // they can be asked without a null check.
            for (QAction* a : {menu.mainStreamAction(), menu.subStreamAction(), menu.mobileStreamAction(),
                               menu.autoStreamAction()}) {
                if (a->isChecked()) {
                    checked = a->text();
                }
            }
            return nullptr;
        });
        // The tile's own channel is disabled and differs from case to case. Taking its "-" away,
        // for channel 1 from "-Camera 02", lets one expected list serve all three.
        EXPECT_EQ(QStringLiteral("Set Camera[Camera 01,Camera 02,Camera 03]") +
                      (*c.streams ? QStringLiteral(",") + QLatin1String(c.streams) : QString()),
                  entries.replace(QStringLiteral("-Camera 0") + QString::number(c.channel + 1),
                                  QStringLiteral("Camera 0") + QString::number(c.channel + 1)));
        if (*c.streams) {
            EXPECT_EQ(c.streamType == -1 ? QStringLiteral("Auto select stream")
                                         : c.streamType == 1 ? QStringLiteral("Set sub stream")
                                                             : QStringLiteral("Set mobile stream"),
                      checked);
        }
        // On the export tab no stream entries at all.
        menuHost->tab = CameraPanelHost::TAB_EXPORT;
        EXPECT_FALSE(Show(tile).contains(QStringLiteral("stream")));
        // The host is shared by all cases; left on the export tab, it would hide the stream
        // entries of the next one.
        menuHost->tab = CameraPanelHost::TAB_CAMERAS_VIEW;
    }
}

TEST_F(CameraMenuTest, SetLayoutEntriesCarryTheLayoutIdAndChangeTheViewOnce)
{
    layoutPanel.reset(new CameraLayoutPanel(&session()));
    layoutPanel->layouts() = CameraLayout::predefinedLayouts();
    // The menu gets its layouts from the panel the host offers, so the panel is filled and handed
    // over before the first showing.
    menuHost->panel = layoutPanel.get();
    std::vector<std::pair<QUuid, QUuid>> changed;
    QObject::connect(layoutPanel.get(), &CameraLayoutPanel::layoutChanged,
                     [&](const CameraLayout& layout, const QUuid& view) { changed.emplace_back(layout.uuid(), view); });

    // Only a view's tile has "Set Layout".
    EXPECT_FALSE(Show(MakeTile()).contains(QStringLiteral("Set Layout")));

    ViewTile* tile = MakeViewTile();
    // Repeated showings come first on purpose. If each one added entries or connected the panel
    // again, the ids below would be doubled or one choice would report several changes.
    for (int i = 0; i < 3; ++i) {
        Show(tile);
    }
    QStringList ids;
    QStringList names;
    Show(tile, [&](CameraMenu& menu) -> QAction* {
        for (QAction* action : menu.setLayoutMenu()->actions()) {
            ids << action->property("id").toString();
            names << action->text();
        }
        // value(2) gives nullptr when there are fewer than three entries, so a short menu ends in
        // a failed check and not in an access out of range.
        return menu.setLayoutMenu()->actions().value(2);
    });
    QStringList expectedIds;
    QStringList expectedNames;
    for (const CameraLayout& layout : layoutPanel->layouts()) {
        expectedIds << layout.uuid().toString();
        expectedNames << layout.name();
    }
    EXPECT_EQ(expectedIds, ids);
    EXPECT_EQ(expectedNames, names);
    ASSERT_TRUE(WaitFor([&] { return !changed.empty(); }));
    // The first change has arrived; the extra time lets a second one come in, which the count of
    // exactly one would then catch.
    Spin(50);
    ASSERT_EQ(1u, changed.size());
    EXPECT_EQ(layoutPanel->layouts()[2].uuid(), changed[0].first);
    EXPECT_EQ(tile->view, changed[0].second);
}

// The mouse mode has to arrive in three places after a click: in the host, in the stored settings
// and in the checked button of the next showing.
TEST_F(CameraMenuTest, BarButtonsHideTheMenuFirstThenActAndSaveTheMouseMode)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Store(sim));
    ViewTile* tile = MakeViewTile();
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    struct Case {
        const char* button;
        CameraActionMode mode;
    };
    const Case cases[] = {
        {"handButton", CAMERA_ACTION_PAN},
        {"zoomInButton", CAMERA_ACTION_ZOOM_IN},
        {"zoomOutButton", CAMERA_ACTION_ZOOM_OUT},
        {"moveButton", CAMERA_ACTION_DRAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Emptied for each case, so that a single "false" below means one action, run when the
        // menu was already hidden.
        menuHost->menuVisibleAtAction.clear();
        bool checkedBefore = true;
        Show(tile, [&](CameraMenu& menu) {
            QPushButton* button = menu.top()->findChild<QPushButton*>(QLatin1String(c.button));
            checkedBefore = button->isChecked();
            QTest::mouseClick(button, Qt::LeftButton);
            return nullptr;
        });
        // Apart from "moveButton", a button must be unchecked before its click, so that the mode
        // found afterwards is the result of that click.
        EXPECT_FALSE(checkedBefore && c.mode != CAMERA_ACTION_DRAG);
        EXPECT_EQ(c.mode, menuHost->mode);
        EXPECT_EQ(std::vector<bool>{false}, menuHost->menuVisibleAtAction);
        EXPECT_EQ(static_cast<int>(c.mode), session().setting(QStringLiteral("mw_cameras_action_mode")).toInt());
        // The next showing checks the host's mode.
        Show(tile, [&](CameraMenu& menu) {
            EXPECT_TRUE(menu.top()->findChild<QPushButton*>(QLatin1String(c.button))->isChecked());
            return nullptr;
        });
    }

    // Full screen: the tooltip tells where the click goes; the click goes there.
    menuHost->menuVisibleAtAction.clear();
    QString tip;
    Show(tile, [&](CameraMenu& menu) {
        // The tooltip is read before the click because it names the mode to go to, not the present
        // one. After the switch the same button offers the way back.
        tip = menu.top()->form().fullscreenButton->toolTip();
        QTest::mouseClick(menu.top()->form().fullscreenButton, Qt::LeftButton);
        return nullptr;
    });
    EXPECT_EQ(QStringLiteral("Go to fullscreen window mode"), tip);
    EXPECT_TRUE(menuHost->fullScreen);
    EXPECT_EQ(std::vector<bool>{false}, menuHost->menuVisibleAtAction);
    Show(tile, [&](CameraMenu& menu) {
        tip = menu.top()->form().fullscreenButton->toolTip();
        EXPECT_TRUE(menu.top()->form().fullscreenButton->isChecked());
        return nullptr;
    });
    EXPECT_EQ(QStringLiteral("Go to normal window mode"), tip);

    // Close: enabled with a channel, asks the tile; the presets are not offered.
    bool presetEnabled = true;
    Show(tile, [&](CameraMenu& menu) {
        presetEnabled = menu.top()->form().presetButton->isEnabled();
        QTest::mouseClick(menu.top()->form().closeButton, Qt::LeftButton);
        return nullptr;
    });
    EXPECT_FALSE(presetEnabled);
    // Counted by ViewTile::doClose, which leaves the tile open, so its channel can be removed next
    // to see the button disabled.
    EXPECT_EQ(1, tile->closes);
    tile->removeChannel();
    bool closeEnabled = true;
    Show(tile, [&](CameraMenu& menu) {
        closeEnabled = menu.top()->form().closeButton->isEnabled();
        return nullptr;
    });
    EXPECT_FALSE(closeEnabled);
}

// Either right missing is enough to disable the button: the one of the user as a whole or the one
// for this channel.
TEST_F(CameraMenuTest, AudioButtonNeedsBothAudioRights)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Store(sim));
    struct Case {
        int channel;
        bool userRight;
        bool channelRight;
        bool enabled;
    };
    const Case cases[] = {
        {0, true, true, true},
        {0, false, true, false},
        {0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << c.userRight << c.channelRight);
        SetUserRights([&](UserRightsRecord& r) { r.audio = c.userRight; });
        const ChannelInfo channel = Channel(sim, c.channel);
        ChannelRecord record;
        ASSERT_TRUE(session().channelRecord(channel, record));
        record.rightAudio = c.channelRight;
        ASSERT_TRUE(DatabaseManager::updateChannelRights(record));
        // The right was changed in the database only; without this reload the session would go on
        // answering with the old one.
        session().updateUserDevices(false);
        CameraPanel* tile = MakeTile();
        ASSERT_TRUE(tile->assignChannel(channel, 0, false));
        ASSERT_TRUE(WaitFor([&] { return tile->isPlaying(); }));
        // Starts as the opposite of the expected value, so a callback that never ran makes the
        // case fail.
        bool enabled = !c.enabled;
        Show(tile, [&](CameraMenu& menu) {
            enabled = menu.top()->form().audioButton->isEnabled();
            return nullptr;
        });
        EXPECT_EQ(c.enabled, enabled);
    }
}

TEST_F(CameraMenuTest, QuickPlaybackPanelLooksLikeAMenu)
{
    // Needs no recorder and no tile: the panel is built from the controller alone, and its picture
    // must not be empty.
    QuickReplayPanel panel(controller, nullptr);
    panel.show();
    EXPECT_FALSE(Grab(panel, QStringLiteral("quick_replay")).isEmpty());
}

// The flag behind mayShow() decides whether a submenu can stay open: a mouse move over the menu
// sets it, an event on the button bar clears it.
TEST_F(CameraMenuTest, SubmenusStayShutWhileThePointerWorksOnTheBar)
{
    CameraPanel* tile = MakeTile();
    CameraMenu* menu = tile->menu();
    CameraSubMenu* sub = menu->setCameraMenu();
    // Not yet moved over the menu: a submenu on its way up is shut again.
    sub->popup(QPoint(0, 0));
    // The submenu is shut again from the event loop, so events have to run before its visibility
    // means anything.
    Spin(20);
    EXPECT_FALSE(sub->isVisible());

    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    EXPECT_TRUE(sub->mayShow());
    sub->popup(QPoint(0, 0));
    Spin(20);
    EXPECT_TRUE(sub->isVisible());

    // Any event on the bar shuts it and keeps it shut.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(menu->top(), &enter);
    // sendEvent returns only after the event is handled, so the flag and the submenu can be
    // checked without waiting.
    EXPECT_FALSE(sub->mayShow());
    EXPECT_FALSE(sub->isVisible());
}

}  // namespace

#include "CameraMenuTest.moc"

// The debug entry comes once, last, without an icon, and after the menu's own entries.
TEST_F(CameraMenuTest, TestTimelineEntryIsMadeOnceAtTheEnd)
{
    CameraPanel* tile = MakeTile();
    CameraMenu* menu = tile->menu();
    const int entries = menu->actions().size();
    QAction* entry = menu->createTestTimelineAction();
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(QStringLiteral("Test timeline"), entry->text());
    EXPECT_TRUE(entry->icon().isNull());
    EXPECT_EQ(entry, menu->actions().last());
    // A second call returns the same action. Together with the count of one more than before, this
    // shows that the entry is not added twice.
    EXPECT_EQ(entry, menu->createTestTimelineAction());
    EXPECT_EQ(entries + 1, menu->actions().size());
    // No channel was put on the tile here and nothing is checked afterwards: the entry only has to
    // get through being triggered.
    entry->trigger();
}
