// Every form and panel in each interface language: the main window with its panels and
// its export tab as a logged-in user sees them, the dialogs the window opens and a tile's
// context menu, each checked for texts that do not fit their widgets.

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

#include <memory>
#include <vector>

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
        UiController::loadTranslation(language);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCoreApplication::processEvents();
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
    UiController::loadTranslation(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}
