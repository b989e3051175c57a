// Every form and panel in each interface language: the main window with its panels and
// its export tab as a logged-in user sees them, the dialogs the window opens and a tile's
// context menu, each checked for texts that do not fit their widgets; and the main window
// at the size of a first start in the states that come and go (an empty playback tab, an
// export tab, a view of nine tiles), checked for texts that do not fit or run into each
// other.

#include "AboutDialog.h"
#include "CameraDisplayConfigDialog.h"
#include "CameraLayoutDialog.h"
#include "CameraMenu.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "CentralPanel.h"
#include "ClientSetupDialog.h"
#include "DeviceConnectionsDialog.h"
#include "DeviceConnectionsEditDialog.h"
#include "DeviceSearchDialog.h"
#include "LanguageTestSupport.h"
#include "LoginDialog.h"
#include "MessageDialog.h"
#include "TimeLinePanel.h"
#include "TextFitTestSupport.h"
#include "UserEditDialog.h"
#include "UserSetupDialog.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Switches the interface language as Client Setup does and lets the words reach every
// layout.
void switchLanguage(int language)
{
    UiController::loadTranslation(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();
}

// The texts of a window that do not fit or run into another.
QStringList misfits(QWidget* form)
{
    return TextFit::clipped(form) + TextFit::overlapping(form);
}

}  // namespace

TEST_F(WindowTest, EveryTextFitsItsWidgetInEachLanguage)
{
    MainWindow& w = loggedIn();
    w.show();
    std::vector<std::unique_ptr<QWidget>> forms;
    forms.emplace_back(new LoginDialog(m_controller, &w));
    forms.emplace_back(new UserSetupDialog(m_controller, &w));
    forms.emplace_back(new UserEditDialog(m_controller, {}, &w, false, UserRecord()));
    forms.emplace_back(new ClientSetupDialog(&w, m_controller));
    forms.emplace_back(new AboutDialog(&w));
    // The message box with words as its callers give them.
    forms.emplace_back(new MessageDialog(
        &w, [] { return QCoreApplication::translate("UserSetupDialog", "User Setup"); },
        [] { return QCoreApplication::translate("CameraLayoutDialog", "You have reached the maximum of user layouts."); },
        MessageDialog::KIND_SAVE));
    forms.emplace_back(new DeviceConnectionsDialog(&w, ServerInfo(), m_controller));
    forms.emplace_back(new DeviceConnectionsEditDialog(&w, false, ServerInfo()));
    forms.emplace_back(new DeviceSearchDialog(ServerInfoList(), &w));
    forms.emplace_back(new CameraLayoutDialog(m_controller->userSession().get(), 35, &w));
    // A tile's own windows: its display settings and its context menu.
    CamerasView* cameras = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, cameras);
    CameraPanel* tile = cameras->cameraAt(0);
    ASSERT_NE(nullptr, tile);
    forms.emplace_back(new CameraDisplayConfigDialog(&w, tile));
    CameraMenu* menu = tile->menu();
    // The export tab, with the playback timeline, as the window's current page.
    ASSERT_NE(nullptr, w.centralPanel()->addExportView());
    // The timeline as the playback view shows it.
    TimeLinePanel* timeline = w.timeLinePanel();
    ASSERT_NE(nullptr, timeline);
    for (QWidget* p = timeline; p != nullptr && p != &w; p = p->parentWidget()) {
        p->show();
    }
    for (const auto& form : forms) {
        form->show();
    }
    menu->popup(w.geometry().center());
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    for (int language : {1, 2, 0, 3, 1, 0}) {
        switchLanguage(language);
        std::vector<QWidget*> all{&w};
        for (const auto& form : forms) {
            all.push_back(form.get());
        }
        all.push_back(menu);
        for (QWidget* form : all) {
            // A new word reaches the outer layouts one posted layout request per level.
            waitFor([&] { return TextFit::clipped(form).isEmpty(); }, 10000);
            EXPECT_EQ(std::string(), TextFit::clipped(form).join(QStringLiteral("\n")).toStdString())
                << "language " << language << " in " << form->metaObject()->className();
            // Switched live through the controller: nothing of the language before stays.
            EXPECT_EQ(std::string(), LanguageTexts::leftovers(form, language).join(QStringLiteral(" | ")).toStdString())
                << "language " << language << " in " << form->metaObject()->className();
        }
    }
    switchLanguage(0);
}

TEST_F(WindowTest, MainWindowStatesFitTheirTextsAtTheFirstStartSizeInEachLanguage)
{
    MainWindow& w = loggedIn();
    w.showNormal();
    w.resize(1224, 768);
    ASSERT_TRUE(waitFor([&] { return w.size() == QSize(1224, 768); }, 10000));
    CentralPanel* views = w.centralPanel();
    CameraLayout nine;
    for (const CameraLayout& layout : CameraLayout::predefinedLayouts()) {
        if (layout.cellsCount() == 9) {
            nine = layout;
        }
    }
    ASSERT_EQ(9, nine.cellsCount());
    struct State {
        const char* name;
        std::function<void()> enter;
    };
    const State states[] = {
        {"the stored live tab", [] {}},
        {"an empty playback tab", [&] { addCamerasTab(views, QStringLiteral("Empty"), true); }},
        {"an export tab", [&] { ASSERT_NE(nullptr, views->addExportView()); }},
        {"a live view of nine tiles",
         [&] {
             addCamerasTab(views, QStringLiteral("Nine"));
             views->currentCamerasView()->setCamerasLayout(nine, true);
         }},
    };
    for (const State& state : states) {
        state.enter();
        for (int language : {0, 1, 2, 3}) {
            switchLanguage(language);
            // A new word reaches the outer layouts one posted layout request per level.
            waitFor([&] { return misfits(&w).isEmpty(); }, 10000);
            EXPECT_EQ(std::string(), misfits(&w).join(QStringLiteral("\n")).toStdString())
                << state.name << " in language " << language;
            EXPECT_EQ(std::string(), LanguageTexts::leftovers(&w, language).join(QStringLiteral(" | ")).toStdString())
                << state.name << " in language " << language;
        }
    }
    switchLanguage(0);
}
