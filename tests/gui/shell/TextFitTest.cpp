// Every form and panel in each interface language: the main window with its panels as a
// logged-in user sees them, and the dialogs the window opens, each checked for texts that
// do not fit their widgets.

#include "AboutDialog.h"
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
    forms.emplace_back(new MessageDialog(&w, QStringLiteral("Title"), QStringLiteral("Text"), MessageDialog::KIND_SAVE));
    forms.emplace_back(new DeviceConnectionsDialog(&w, ServerInfo(), m_controller));
    forms.emplace_back(new DeviceConnectionsEditDialog(&w, false, ServerInfo()));
    forms.emplace_back(new DeviceSearchDialog(ServerInfoList(), &w));
    // The timeline as the playback view shows it.
    TimeLinePanel* timeline = w.timeLinePanel();
    ASSERT_NE(nullptr, timeline);
    for (QWidget* p = timeline; p != nullptr && p != &w; p = p->parentWidget()) {
        p->show();
    }
    for (const auto& form : forms) {
        form->show();
    }
    for (int language : {1, 2, 0, 3, 1, 0}) {
        UiController::loadTranslation(language);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCoreApplication::processEvents();
        std::vector<QWidget*> all{&w};
        for (const auto& form : forms) {
            all.push_back(form.get());
        }
        for (QWidget* form : all) {
            EXPECT_EQ(std::string(), TextFit::clipped(form).join(QStringLiteral("\n")).toStdString())
                << "language " << language << " in " << form->metaObject()->className();
            // Switched live through the controller: nothing of the language before stays
            // (the message box is modal in the program, its callers give its words).
            if (qobject_cast<MessageDialog*>(form) == nullptr) {
                EXPECT_EQ(std::string(), LanguageTexts::leftovers(form, language).join(QStringLiteral(" | ")).toStdString())
                    << "language " << language << " in " << form->metaObject()->className();
            }
        }
    }
    UiController::loadTranslation(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}
