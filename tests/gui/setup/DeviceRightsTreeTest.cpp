// The device rights tree: the dependencies between the rights columns on device and
// channel rows, what the model reports to views, and its consistency under Qt's tester.

#include "DeviceRightsTreeItem.h"
#include "DeviceRightsTreeModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>

#include <array>
#include <iterator>
#include <memory>

namespace {

using Row = std::array<bool, 6>;  // Live, Playback, Export, Audio, PTZ, All

// Rights come in column order, Live to PTZ, without an entry for All, because the record has no
// field for it. A rowId of -1 stands for a channel without a database row id, which leaves the
// uuid to decide its place in the tree.
ChannelRecord channel(const QString& uuid, const QString& name, const std::array<bool, 5>& rights, int rowId = -1)
{
    ChannelRecord c;
    c.id = rowId;
    c.uuid = uuid;
    c.name = name;
    c.rightLive = rights[0];
    c.rightPlayback = rights[1];
    c.rightExport = rights[2];
    c.rightAudio = rights[3];
    c.rightPtz = rights[4];
    return c;
}

// Channels are keyed by uuid, so the order of the list passed in is lost and cannot decide the row
// order. Tests on ordering have to steer it through the uuids, the row ids or the live channel
// table.
DeviceRecord device(const QString& name, const QList<ChannelRecord>& channels)
{
    DeviceRecord d;
    d.name = name;
    for (const ChannelRecord& c : channels) {
        d.channels.insert(c.uuid, c);
    }
    return d;
}

// Each test starts with "dvr 1" at device row 0, holding "gate" (no rights) and "yard" (Live
// only), and a device without channels at row 1. Expected values below lean on this starting
// state.
class DeviceRightsTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tester is attached while the model is still empty, so the insertions below are
        // checked too. In Fatal mode a broken model rule ends the whole test process instead of
        // failing a single expectation.
        m_model.reset(new DeviceRightsTreeModel);
        m_tester.reset(new QAbstractItemModelTester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        // Without row ids or a recorder's word, map order (uuid text) decides the rows:
        // "a-..." before "b-...".
        m_model->addDevice(device(QStringLiteral("dvr 1"),
                                  {channel(QStringLiteral("b-2"), QStringLiteral("yard"), {true, false, false, false, false}),
                                   channel(QStringLiteral("a-1"), QStringLiteral("gate"), {false, false, false, false, false})}));
        m_model->addDevice(device(QStringLiteral("empty"), {}));
    }

    // Points at device row 0, whichever device that is now. A test that wants its own device there
    // has to clear the model first.
    QModelIndex deviceIndex(int column = 0) const { return m_model->index(0, column); }
    QModelIndex channelIndex(int row, int column = 0) const { return m_model->index(row, column, deviceIndex()); }

    // Reads through the model as a view would. Column c lands in slot c - 1, since column 0 holds
    // the name. An invalid answer converts to 0 and so counts as unticked, which means an
    // all-false Row does not prove that the cells have a check state.
    Row state(const QModelIndex& rowIndex) const
    {
        Row r{};
        for (int c = 1; c <= 6; ++c) {
            r[c - 1] = m_model->data(rowIndex.sibling(rowIndex.row(), c), Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        return r;
    }

    // Writes to the item directly, past the model's setData, so the dependencies between columns
    // do not interfere and even a state such as Audio without Live can be set up. On a device row
    // the values also overwrite those of its channels.
    void set(const QModelIndex& rowIndex, const Row& values)
    {
        DeviceRightsTreeItem* item = m_model->item(rowIndex);
        for (int c = 1; c <= 6; ++c) {
            item->setData(c, values[c - 1]);
        }
    }

    // The model is declared before its tester because members are destroyed in reverse order: the
    // tester goes first and never outlives the model it watches.
    std::unique_ptr<DeviceRightsTreeModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

}  // namespace

TEST_F(DeviceRightsTreeTest, RowsFollowTheDevicesAndChannelsWithTheirStoredRights)
{
    ASSERT_EQ(2, m_model->rowCount());
    EXPECT_EQ(7, m_model->columnCount());
    EXPECT_EQ(QStringLiteral("dvr 1"), m_model->data(deviceIndex(), Qt::DisplayRole).toString());
    ASSERT_EQ(2, m_model->rowCount(deviceIndex()));
    EXPECT_EQ(QStringLiteral("gate"), m_model->data(channelIndex(0), Qt::DisplayRole).toString());
    EXPECT_EQ(QStringLiteral("a-1"), m_model->item(channelIndex(0))->channelId());
    EXPECT_EQ(QStringLiteral("yard"), m_model->data(channelIndex(1), Qt::DisplayRole).toString());
    EXPECT_EQ((Row{true, false, false, false, false, false}), state(channelIndex(1)));
    // A device row starts unchecked whatever its channels hold.
    EXPECT_EQ(Row{}, state(deviceIndex()));
    // A device without channels.
    EXPECT_EQ(0, m_model->rowCount(m_model->index(1, 0)));
    // Only column 0 carries children. An index in a rights column of the same device reports none,
    // and the parent of a channel cell in any column is the device's column 0 index.
    EXPECT_EQ(0, m_model->rowCount(m_model->index(0, 3)));
    EXPECT_EQ(deviceIndex(), m_model->parent(channelIndex(1, 4)));
    EXPECT_FALSE(m_model->parent(deviceIndex()).isValid());

    EXPECT_EQ(QStringLiteral("PTZ"), m_model->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString());
    EXPECT_FALSE(m_model->headerData(5, Qt::Vertical, Qt::DisplayRole).isValid());
    // Name and rights cells answer different roles: a rights cell has no text and the name cell
    // has no check state, so a view draws no box beside the name.
    EXPECT_FALSE(m_model->data(channelIndex(0, 2), Qt::DisplayRole).isValid());
    EXPECT_FALSE(m_model->data(channelIndex(0, 0), Qt::CheckStateRole).isValid());

    m_model->clear();
    EXPECT_EQ(0, m_model->rowCount());
}

TEST_F(DeviceRightsTreeTest, TheRecordersChannelsComeInItsOrderUnderItsNamesTheRestAsStored)
{
    using Live = DeviceRightsTreeModel::LiveChannel;
    // Uuid order, row id order and the recorder's order all differ.
    const DeviceRecord dvr = device(
        QStringLiteral("dvr 2"),
        {channel(QStringLiteral("u-1"), QStringLiteral("Channel #03"), {true, false, false, false, false}, 7),
         channel(QStringLiteral("u-2"), QStringLiteral("Channel #04"), {false, false, false, false, false}, 3),
         channel(QStringLiteral("u-3"), QStringLiteral("Channel #01"), {true, true, false, false, false}, 9),
         channel(QStringLiteral("u-4"), QStringLiteral("Channel #02"), {false, false, false, false, false}, 5),
         channel(QStringLiteral("u-5"), QStringLiteral("old one"), {false, false, false, false, false}, 8),
         channel(QStringLiteral("u-6"), QStringLiteral("older one"), {false, false, false, false, false}, 2)});
    // Each entry gives the channel's position on the recorder and its name there. "elsewhere" has
    // no stored channel and must not produce a row.
    const QHash<QString, Live> live{{QStringLiteral("u-3"), Live{0, QStringLiteral("Camera 1")}},
                                    {QStringLiteral("u-4"), Live{1, QStringLiteral("Yard")}},
                                    {QStringLiteral("u-1"), Live{2, QString()}},
                                    {QStringLiteral("u-2"), Live{3, QStringLiteral("Gate")}},
                                    {QStringLiteral("elsewhere"), Live{4, QStringLiteral("not stored")}}};
    // Without the clear, the new device would be appended after the fixture's two and
    // deviceIndex() would still mean "dvr 1".
    m_model->clear();
    m_model->addDevice(dvr, live);
    struct Expect {
        const char* uuid;
        const char* name;
        bool liveRight;
    };
    // The first four rows follow positions 0 to 3. The other two are unknown to the recorder and
    // come last by row id, so u-6 (2) precedes u-5 (8), the reverse of their uuid order.
    const Expect rows[] = {
        {"u-3", "Camera 1", true},
        {"u-4", "Yard", false},
        {"u-1", "Channel #03", true},  // the recorder gave no name
        {"u-2", "Gate", false},
        {"u-6", "older one", false},  // not on the recorder: by row id
        {"u-5", "old one", false},
    };
    // Stops the test on a wrong count, since the loop dereferences the item of each expected row.
    ASSERT_EQ(int(std::size(rows)), m_model->rowCount(deviceIndex()));
    for (int row = 0; row < int(std::size(rows)); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(QLatin1String(rows[row].uuid), m_model->item(channelIndex(row))->channelId());
        EXPECT_EQ(QString::fromUtf8(rows[row].name), m_model->data(channelIndex(row), Qt::DisplayRole).toString());
        // The right has to travel with the uuid: u-3 was stored third but is shown first, still
        // with Live ticked.
        EXPECT_EQ(rows[row].liveRight, state(channelIndex(row))[0]);
    }
}

TEST_F(DeviceRightsTreeTest, DependenciesByRowKindColumnAndState)
{
    const Row none{};
    const Row full{true, true, true, true, true, true};
    // The column is the model's, counted from 1, while before and after are indexed from 0 as in
    // Row.
    struct Case {
        const char* what;
        bool deviceRow;
        int column;
        bool on;
        Row before;
        Row after;
    };
    // Ticking pulls in what a right needs, and unticking drops what needs it. From full, Playback
    // off also takes Export and All but leaves Live, Audio and PTZ. With Audio and PTZ already on,
    // Export brings Playback and Live, which completes the five and so ticks All.
    const Case cases[] = {
        {"Export ticks Playback and Live", false, 3, true, none, {true, true, true, false, false, false}},
        {"Playback ticks Live", false, 2, true, none, {true, true, false, false, false, false}},
        {"Audio ticks Live", false, 4, true, none, {true, false, false, true, false, false}},
        {"PTZ ticks Live", false, 5, true, none, {true, false, false, false, true, false}},
        {"Live off clears 2-6", false, 1, false, full, none},
        {"Live on alone", false, 1, true, none, {true, false, false, false, false, false}},
        {"All sets 1-5", false, 6, true, none, full},
        {"All off clears 1-5", false, 6, false, full, none},
        {"unticking Audio clears All only", false, 4, false, full, {true, true, true, false, true, false}},
        {"unticking Playback clears Export and All", false, 2, false, full, {true, false, false, true, true, false}},
        {"unticking Export clears All", false, 3, false, full, {true, true, false, true, true, false}},
        {"Export with Audio and PTZ on gives All", false, 3, true, {false, false, false, true, true, false}, full},
        {"device: Export", true, 3, true, none, {true, true, true, false, false, false}},
        {"device: Live off", true, 1, false, full, none},
        {"device: All on", true, 6, true, none, full},
        {"device: All off", true, 6, false, full, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The device row is seeded first because that write spreads to both channels; the second
        // channel then gets its own state. In channel cases this is Live alone, so a change
        // leaking from the target row would show.
        const QModelIndex target = c.deviceRow ? deviceIndex() : channelIndex(0);
        set(deviceIndex(), c.before);  // reaches the channels as well
        set(channelIndex(1), c.deviceRow ? c.before : Row{true, false, false, false, false, false});
        // Created after the seeding, so only signals from the setData under test are counted.
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        ASSERT_TRUE(m_model->setData(target.sibling(target.row(), c.column), c.on ? Qt::Checked : Qt::Unchecked,
                                     Qt::CheckStateRole));
        EXPECT_FALSE(changed.isEmpty());
        EXPECT_EQ(c.after, state(target));
        if (c.deviceRow) {
            // A device row's change is made on every channel.
            EXPECT_EQ(c.after, state(channelIndex(0)));
            EXPECT_EQ(c.after, state(channelIndex(1)));
        } else {
            // A channel's change stays on its own row.
            EXPECT_EQ(c.before, state(deviceIndex()));
            EXPECT_EQ((Row{true, false, false, false, false, false}), state(channelIndex(1)));
        }
    }
}

// Values spread downwards only. A device tick is a command to its channels, not a summary of them,
// so even full channels leave it as it was.
TEST_F(DeviceRightsTreeTest, TickingEveryChannelLeavesTheDeviceRowUnticked)
{
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(m_model->setData(channelIndex(row, 6), Qt::Checked, Qt::CheckStateRole));
    }
    EXPECT_EQ((Row{true, true, true, true, true, true}), state(channelIndex(0)));
    EXPECT_EQ((Row{true, true, true, true, true, true}), state(channelIndex(1)));
    EXPECT_EQ(Row{}, state(deviceIndex()));
}

// Four refusals: a role other than the check state, an invalid value, the name column and an
// invalid index. "gate" starts with no rights, so a tick that slipped through would be visible.
TEST_F(DeviceRightsTreeTest, RefusedWritesChangeNothing)
{
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(m_model->setData(channelIndex(0, 3), Qt::Checked, Qt::EditRole));
    EXPECT_FALSE(m_model->setData(channelIndex(0, 3), QVariant(), Qt::CheckStateRole));
    EXPECT_FALSE(m_model->setData(channelIndex(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(m_model->setData(QModelIndex(), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(Row{}, state(channelIndex(0)));
    EXPECT_EQ(QStringLiteral("gate"), m_model->data(channelIndex(0), Qt::DisplayRole).toString());
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(DeviceRightsTreeTest, FlagsFollowTheEditableStateAndBackgroundsTheRowKind)
{
    for (const QModelIndex& row : {deviceIndex(), channelIndex(0)}) {
        // 0x21 is selectable (0x01) plus enabled (0x20); the rights cells add user-checkable
        // (0x10), giving 0x31.
        EXPECT_EQ(0x21, int(m_model->flags(row)));
        for (int c = 1; c <= 6; ++c) {
            EXPECT_EQ(0x31, int(m_model->flags(row.sibling(row.row(), c))));
        }
    }
    // Read-only mode takes the enabled flag from the rights columns alone; names keep 0x21 and
    // stay selectable.
    m_model->setEditable(false);
    for (const QModelIndex& row : {deviceIndex(), channelIndex(0)}) {
        EXPECT_EQ(0x21, int(m_model->flags(row)));
        for (int c = 1; c <= 6; ++c) {
            const Qt::ItemFlags flags = m_model->flags(row.sibling(row.row(), c));
            EXPECT_FALSE(flags.testFlag(Qt::ItemIsEnabled));
            EXPECT_EQ(~Qt::ItemFlags(Qt::ItemIsEnabled), flags);
        }
    }
    EXPECT_EQ(Qt::NoItemFlags, m_model->flags(QModelIndex()));

    // Gives an empty string when the model supplies no brush, which tells "no background" apart
    // from any colour.
    auto colour = [&](const QModelIndex& index) {
        const QVariant v = m_model->data(index, Qt::BackgroundRole);
        return v.isValid() ? v.value<QBrush>().color().name() : QString();
    };
    EXPECT_EQ(QStringLiteral("#000008"), colour(deviceIndex(0)));
    EXPECT_EQ(QStringLiteral("#000008"), colour(channelIndex(0, 0)));
    // Columns 1 to 5 are shaded on device rows only, whereas the name and All columns have the
    // same shade on both kinds of row.
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(QStringLiteral("#080808"), colour(deviceIndex(c)));
        EXPECT_EQ(QString(), colour(channelIndex(0, c)));
    }
    EXPECT_EQ(QStringLiteral("#080808"), colour(deviceIndex(6)));
    EXPECT_EQ(QStringLiteral("#080808"), colour(channelIndex(0, 6)));
}

TEST(DeviceRightsTreeItemTest, ValuesReachTheSubtreeAndRowsAreFoundInTheParent)
{
    DeviceRightsTreeItem root(0, {QStringLiteral("a"), false}, nullptr);
    auto* device = new DeviceRightsTreeItem(1, {QStringLiteral("d"), false}, &root);
    // Passing the parent to the constructor does not list the item there; appendChild does. Both
    // steps are needed before the item can be reached from above or has a row.
    root.appendChild(device);
    auto* ch = new DeviceRightsTreeItem(0, {QStringLiteral("c"), false}, device);
    device->appendChild(ch);
    device->setData(1, true);
    EXPECT_TRUE(ch->data(1).toBool());
    device->setData(7, true);  // out of range: nothing
    EXPECT_FALSE(device->data(7).isValid());
    EXPECT_EQ(0, ch->row());
    // An item without a parent reports row 0, unlike one its parent does not list, which reports
    // -1.
    EXPECT_EQ(0, root.row());
    // The device has one child, so 1 is just past the end; both bounds give null.
    EXPECT_EQ(nullptr, device->child(1));
    EXPECT_EQ(nullptr, device->child(-1));
    DeviceRightsTreeItem stray(0, {}, device);  // not listed by its parent
    EXPECT_EQ(-1, stray.row());
    root.removeChildren();
    EXPECT_EQ(0, root.childCount());
}
