#pragma once

#include "BaseDialog.h"
#include "CameraLayout.h"

#include <QList>
#include <QPointer>

class CameraLayoutEditor;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class SliderEx;
class UserSession;

// The operator's own layouts ("presets"): listed, shown in the layout editor, created,
// renamed, re-sized, saved and deleted. Every save and delete is written at once
// through the user's session; the list keeps only what was stored.
class CameraLayoutDialog : public BaseDialog
{
    Q_OBJECT

public:
    // The session is the logged-in user's; it must outlive the dialog.
    CameraLayoutDialog(UserSession* session, int maxUserLayouts, QWidget* parent = nullptr);
    ~CameraLayoutDialog() override;

    void setLayouts(const QList<CameraLayout>& layouts, const CameraLayout& current);
    QList<CameraLayout> layouts() const { return m_userLayouts; }
    bool isMaximumReached() const { return m_userLayouts.size() >= m_maxUserLayouts; }

    virtual void updateForUserSession(UserSession* session);

signals:
    void toggled(bool shown);
    void layoutNameChanged(const QString& name);

public slots:
    void layoutsToggle(bool checked);
    void changeLayoutsView(int index);
    void layoutNameEdited(const QString& text);
    void onLayoutChanged(QListWidgetItem* item, QListWidgetItem* previous);
    void saveLayout();
    void deleteLayout();
    void newLayout();
    void resetLayout();
    void sortLayouts(bool descending);
    void setChanged();
    void changeLayoutName(const QString& name);
    void changeLayoutResolution(int size);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    // New, Save, Reset and Delete as wide as their words in the language in use.
    void fitEditButtons();
    QListWidgetItem* makeItem(CameraLayout& layout);
    int findLayout(const QUuid& uuid) const;
    // Save and Reset as after an edit.
    void updateEditButtons();
    // Warns when the user has as many layouts as allowed; true when it warned.
    bool warnMaximum();

    QPointer<UserSession> m_session;
    QList<CameraLayout> m_userLayouts;
    int m_maxUserLayouts;
    CameraLayout m_currentLayout;

    QFrame* m_titleFrame = nullptr;
    QLabel* m_titleIcon = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_header = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_createHeader = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_editName = nullptr;
    QPushButton* m_newBtn = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QPushButton* m_resetBtn = nullptr;
    QPushButton* m_deleteBtn = nullptr;
    QLabel* m_gridHeader = nullptr;
    SliderEx* m_sizeGridSlider = nullptr;
    CameraLayoutEditor* m_layoutEditor = nullptr;
    QPushButton* m_sizeButton = nullptr;
    QFrame* m_layoutFrame = nullptr;
    QLabel* m_layoutsHeader = nullptr;
    QComboBox* m_changeViewList = nullptr;
    QPushButton* m_sortBtn = nullptr;
    QListWidget* m_layoutsList = nullptr;
};
