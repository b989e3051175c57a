#pragma once
// The modes a view works in: an ordinary tab, a single-camera tab, the alarm
// tab, an additional monitor window, or either side of an independent monitor
// (its tab and its window). The view owns one object of each and points at the
// current one; only the alarm state is ever entered after construction.

#include <QCoreApplication>

class CamerasView;

class CVState
{
public:
    explicit CVState(CamerasView* view) : m_view(view) {}
    virtual ~CVState() = default;

    virtual void enter() = 0;

protected:
    CamerasView* m_view;
};

class CamerasViewState : public CVState
{
public:
    using CVState::CVState;
    void enter() override {}
};

class SingleCameraState : public CVState
{
public:
    using CVState::CVState;
    void enter() override;
};

class CVIndMonitiorState : public CVState
{
public:
    using CVState::CVState;
    void enter() override {}
};

class CVAddMonitiorState : public CVState
{
public:
    using CVState::CVState;
    void enter() override {}
};

class CVAlarmViewState : public CVState
{
    Q_DECLARE_TR_FUNCTIONS(CVAlarmViewState)

public:
    using CVState::CVState;
    // Empties the tab, shows one tile, names it and forgets its stored row.
    void enter() override;
    virtual void leave() {}
};
