#pragma once

// The graphics scene of the playback timeline. For one day it holds a line for each
// of up to four channels, asks the timeline service for each line's records of that
// day (through its signals; the panel connects them to the service, queued), draws
// every record as a coloured rectangle, keeps per line the two zones that follow the
// recorder's clock while the day shown is today, and answers the view's questions
// about records.
//
// Records come from recorders: a record that does not fit the day it was asked for
// is dropped with a WARN, never trusted; nothing a recorder sends ends the process.

#include "TimelineTypes.h"

#include "RecordsList.h"
#include "Types.h"

#include <QBrush>
#include <QDateTime>
#include <QGraphicsScene>
#include <QList>
#include <QMap>
#include <QPen>
#include <QRectF>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QGraphicsRectItem;
class TimelineDataItem;
class TimelineSceneHost;
class UserSession;

// The scene's timer periods and the back-off of a recorder whose clock could not be
// read; the defaults are the product's.
struct TimelineSceneTiming {
    int zoneIntervalMs = 1000;
    int retryFirstMs = 3000;    // empty lines asked again after this, the wait doubling...
    int retryLastMs = 48000;    // ...up to this one
    int biasRetryFirstMs = 5000;
    int biasRetryLastMs = 300000;
};

class TimelineScene : public QGraphicsScene
{
    Q_OBJECT

public:
    // The recorder's clock offset in seconds from the current UTC time; false when the
    // recorder could not be asked.
    using TimeBiasQuery = std::function<bool(const std::string& endpoint, int& bias)>;

    explicit TimelineScene(QObject* parent = nullptr, const TimelineSceneTiming& timing = TimelineSceneTiming(),
                           Timeline::Clock clock = Timeline::systemClock());
    ~TimelineScene() override;

    void setHost(TimelineSceneHost* host) { m_host = host; }
    TimelineSceneHost* host() const { return m_host; }
    void setTimeBiasQuery(TimeBiasQuery query) { m_timeBiasQuery = std::move(query); }
    // Whether the central panel's current tab is an export tab.
    void setExportViewQuery(std::function<bool()> query) { m_exportViewQuery = std::move(query); }

    QDateTime currentDay() const { return m_currentDay; }
    // No day is shown and no line is left: the next lines take the first day again.
    void forgetDay();
    // Whether the day shown has ended on the clock of every line's recorder (this
    // computer's clock for a recorder whose clock is not known yet).
    bool isCurrentDayOver() const;
    // Whether the day has ended and every line's records came after its end: no
    // record can follow the last ones shown.
    bool areCurrentDayRecordsFinal() const;
    // Whether the channel's line holds a record at the time: false when the line has
    // its day's records and none covers the time; true when its records are still to
    // come or nothing is known of the channel. A channel given past the lines the
    // timeline holds is asked for its records all the same and answered from them.
    // Without a time: whether the line's day holds any record.
    bool lineHasRecordAt(const ChannelFullId& id, const QDateTime& time) const;
    // The channels given past the lines, whose records are kept without being drawn.
    std::vector<ChannelFullId> unlinedChannels() const;
    // Whether such a channel's records of the day are asked for and have not come.
    bool isUnlinedLoading(const ChannelFullId& id) const;
    // The clock the scene reads; tests set one of their own.
    void setClock(Timeline::Clock clock) { m_clock = std::move(clock); }
    int recordsGroup() const { return m_recordsGroup; }
    bool isDataReady() const { return m_dataReady; }
    bool isEmpty() const;
    bool hasLines() const { return !m_lineList.isEmpty(); }
    int linesCount() const { return m_lineList.size(); }
    int recordsCount() const;
    void updateLines(int firstLine = -1);
    void updateSceneRect();
    int firstVisibleLineY() const;
    double parentRectWidth() const { return m_parentRect.width(); }
    QRectF dataRect() const { return m_dataRect; }
    QRectF parentRect() const { return m_parentRect; }

    // Questions about records (a nil uuid stands for all lines).
    bool hasData(const ChannelFullId& id) const;
    bool lineHasRecords(int index) const;
    // The channel of the line at that row; nil past the last line.
    ChannelFullId lineChannel(int index) const;
    // The day the line's records were drawn for; invalid while it has none.
    QDateTime lineDay(int index) const;
    bool lineHasRecords(const ChannelFullId& id) const;
    // Whether the line's records (any line's, for a nil uuid) have been asked for and
    // not come yet: until then the line shows none, which says nothing of the recorder.
    bool isLoading(const ChannelFullId& id) const;
    QDateTime minDataTime(const ChannelFullId& id) const;
    QDateTime maxRecordTime(const ChannelFullId& id) const;
    QDateTime maxDataTime(const ChannelFullId& id) const;
    bool isInNewRecordsZone(double x) const;
    bool isInForbiddenForSeekZone(double x) const;
    std::pair<double, double> newRecordsZoneRange() const { return m_newRecordsZoneRange; }
    std::pair<double, double> forbiddenForSeekZoneRange() const { return m_forbidForSeekZone; }
    bool hasRecordAt(const QDateTime& time) const;
    bool hasRecordsInInterval(const QDateTime& from, const QDateTime& to, const ChannelFullId& id) const;
    int collectRecordsInInterval(const QDateTime& from, const QDateTime& to,
                                 std::map<ChannelFullId, RecordsList>& records, quint64& totalSize) const;
    QDateTime nearestRecordEdge(const QDateTime& time, bool forward) const;
    // The recorder's clock offset, asked once per recorder and kept; after a failure
    // the recorder is asked again only after a back-off.
    bool serverTimeBias(const std::string& endpoint, int& bias);
    // A recorder's clock can be read now: asked for at once, not after the wait
    // that followed the question left unanswered.
    void serverTimeBiasArrived(const std::string& endpoint);
    // The offset as kept, without asking; false when none is kept.
    bool knownServerTimeBias(const std::string& endpoint, int& bias) const;
    // The recorder's clock may have moved: the kept offset goes, the next question asks.
    void forgetServerTimeBias(const std::string& endpoint);

    // The line's zone items, for the view's hit tests and for tests; null when none.
    QGraphicsRectItem* newRecordsZoneItem(int index) const;
    QGraphicsRectItem* forbiddenZoneItem(int index) const;

    virtual void updateForUserSession(UserSession* session);

    // The records' file size as the recorder reports it.
    static quint64 recordSize(const RecordItem& record);
    // What an export from `from` to `to` asks of the record: its declared size (that of
    // the whole record, also when the day's answer shows it cut) in proportion to the
    // seconds of it within the interval.
    static quint64 recordSizeWithin(const RecordItem& record, const QDateTime& from, const QDateTime& to);

signals:
    void updateLinesExpected(const QList<Timeline::LineUpdateInfo>& info);
    void updateTimeScaleExpected(QDateTime start, double zoomLevel);
    void dataRectChanged(QRectF rect);
    void firstDataLoaded();
    void dataUpdated();
    void dayDataLoaded(QDate day);
    void todayDataChanged(bool has);
    void dataReadyForPlayback(bool ready, bool changeStateAnyway);
    void dataBlockChanged(int lineIndex, bool forward, bool last);
    void channelsListChanged(std::vector<ChannelFullId> channels);
    // The channels given past the lines; emitted before channelsListChanged.
    void unlinedChannelsChanged(std::vector<ChannelFullId> channels);
    void dayRequested(std::vector<ChannelFullId> channels, QDateTime day, QString dbgFrom);
    void dayRequested(QDateTime day);
    void dayChanged(QDateTime day);
    void calendarUpdateRequested(bool forced, QString dbgFrom);

public slots:
    void setCurrentDay(const QDate& day);
    void setCurrentDay(const QDate& day, bool forced, const QString& dbgFrom);
    void setCurrentDay(const QString& dbgFrom);
    bool requestChannelsData(bool onlyEmpty = false);
    void setChannels(const QList<ChannelInfo>& channelsList, const QString& dbgFrom);
    // The client's fresh record of a channel (a new name, above all): the channel's
    // line takes it over and the rows show its name.
    void updateChannel(const ChannelInfo& channel);
    void channelDataAdd(ChannelFullId channel, QDateTime day, RecordsList records);
    void moveNextEvent(int lineIndex, bool forward);
    void requestDayRecords(const ChannelFullId& channel, bool clearOldData);
    void setLastDayWithRecords(const QDate& day = QDate());
    void showRecordsGroup(Timeline::RecordsGroup group);
    void updateParentItems(QDateTime day);
    void checkDataReadyForPlayback();
    void updateMaxServerTime();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct LineData {
        std::string endpoint;
        ChannelFullId channelId;
        ChannelInfo channel;
        QGraphicsRectItem* parentItem = nullptr;
        bool loading = false;
        double firstRecordTime = -1.0;
        double lastRecordTime = -1.0;
        RecordsList records;
        QDateTime day;
        double serverTime = 0;
        double lastServerTime = 0;
        // The records came once the day had ended on the recorder's clock.
        bool final = false;
        // The day ended after its records came: they were asked for again.
        bool askedAtDayEnd = false;
        QGraphicsRectItem* newRecordsZoneItem = nullptr;
        QGraphicsRectItem* forbidForSeekZoneItem = nullptr;
    };
    // The records of a channel that has no line: what the pictures of its tile are
    // held against.
    struct UnlinedRecords {
        bool loading = true;
        QDateTime day;
        RecordsList records;
        // The recorder's clock, in seconds on the day's axis, when the records came
        // while the day was its today: later records may be being written. 0 otherwise.
        double writtenFrom = 0;
    };
    struct BiasRetry {
        QDateTime nextTry;
        int backoffMs = 0;
    };

    void initRecordTypeBrushes();
    void doRequestDayRecords(const QDateTime& day);
    void adoptDay(const QDateTime& day);
    QDate firstDay() const;
    void restartRetryTimer();
    void retryTimerFired();

    void addLine(const ChannelInfo& channel, int row);
    void moveLine(int from, int to);
    void removeLine(const ChannelFullId& id, bool update);
    int lineIndex(const ChannelFullId& id) const;
    QGraphicsRectItem* createParentItem(int row);
    void setParentItemRect(QGraphicsRectItem* item, int row, const QDateTime& day);

    RecordsList acceptedRecords(const QDateTime& day, const RecordsList& records) const;
    void setLineRecords(LineData* line, const RecordsList& records, const QDateTime& day);
    void loadLineRecords(int index, const QDateTime& day, const RecordsList& records);
    void updateLineRecords(int index, const QDateTime& day, const RecordsList& records);
    int addRecords(const RecordsList& records, QGraphicsRectItem* rowItem);
    TimelineDataItem* addDataItem(QGraphicsRectItem* rowItem, double begin, double end, int kind);
    void applyRecordsGroup(TimelineDataItem* item) const;
    QList<TimelineDataItem*> lineDataItems(int index) const;
    void removeLineDataItems(int index);

    bool recalcRects();
    void doClear(bool full, const QString& dbgFrom);
    void doAllUpdates(bool requestData);
    void repaintViews();
    void clearLine(int index);
    void clearLineData(const ChannelFullId& id);
    void clearAllLinesData();
    // Keeps the channels past the lines; returns those whose records are to be asked for.
    std::vector<ChannelFullId> setUnlinedChannels(const QList<ChannelInfo>& channelsList, int lines,
                            const std::map<ChannelFullId, UnlinedRecords>& known);
    void unlinedDataAdd(const ChannelFullId& channel, const QDateTime& day, const RecordsList& records);
    int currentRowIndex() const;
    bool isAnyViewVisible() const;

    // Zones of the recorder's clock.
    bool recorderNow(const LineData& line, double& now);
    // The recorder's wall clock on the day's axis, as far as it is known.
    QDateTime lineClock(const LineData& line) const;
    QDateTime localAxisNow() const;
    void createServerTimeZones(int index);
    void updateServerTimeZones(int index);
    void updateAllServerTimeZones();

    const TimelineSceneTiming m_timing;
    Timeline::Clock m_clock;
    TimelineSceneHost* m_host = nullptr;
    TimeBiasQuery m_timeBiasQuery;
    std::function<bool()> m_exportViewQuery;

    QList<LineData*> m_lineList;
    // Channels whose lines were taken away: their answers still on the way are
    // dropped without an error.
    std::set<ChannelFullId> m_departedChannels;
    std::map<ChannelFullId, UnlinedRecords> m_unlined;
    int m_retryInterval = 0;
    int m_retryTimerId = 0;
    QRectF m_dataRect;
    QRectF m_parentRect;
    double m_maxServerTime = 0;
    std::pair<double, double> m_newRecordsZoneRange{0, 0};
    std::pair<double, double> m_forbidForSeekZone{0, 0};
    QMap<int, std::pair<QBrush, QPen>> m_recordTypeBrushes;
    QBrush m_defaultBrush;
    QPen m_defaultPen;
    QDateTime m_currentDay;
    bool m_dataReady = true;
    QDate m_lastDayWithRecords;
    int m_zoneTimerId = 0;
    QMap<std::string, int> m_serverTimeBias;
    QMap<std::string, BiasRetry> m_biasRetry;
    int m_recordsGroup = Timeline::RECORDS_GROUP_ALL;
};
