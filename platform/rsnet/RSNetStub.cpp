// First landing: every call declared, none does anything yet.
#include "RSNet.h"

extern "C" {
// Keeps no state, so the other calls answer the same whether or not this one has run.
int32_t RSNetInit(void) { return 1; }
int32_t RSNetSetEncription(int32_t) { return 1; }
void RSNetRelease(void) {}
// The record is not read and nothing is started; as with the preview, playback and download starts
// below, the caller gets 0 for a handle.
RSNetConnHandle RSNetConnectionStartEx(const ConnectionStartRecord*) { return 0; }
// Reports 1 without looking at the handle behind the pointer, so the caller's variable keeps its
// value; the other stop calls do the same.
int32_t RSNetConnectionStop(RSNetConnHandle*) { return 1; }
// The buffer is left untouched, so after this 0 its contents are whatever the caller had there.
int32_t RSNetGetDevInfo(RSNetConnHandle, void*, uint32_t) { return 0; }
int32_t RSNetSearchDev(const RSNetSearchRecord*) { return 1; }
int32_t RSNetQueryParam(RSNetConnHandle, const RSNetParamRequest*) { return 0; }
int32_t RSNetSetParam(RSNetConnHandle, const RSNetSetParamRecord*) { return 0; }
int32_t RSNetSimpleCmd(RSNetConnHandle, const RSNetSimpleCmdRecord*) { return 0; }
int32_t RSNetPTZControl(RSNetConnHandle, uint32_t, const PtzCommandRecord*) { return 0; }
RSNetPreviewHandle RSNetStartPreview(RSNetConnHandle, const RSNetPreviewRecord*) { return 0; }
int32_t RSNetStopPreview(RSNetConnHandle, RSNetPreviewHandle*) { return 1; }
int32_t RSNetQueryRecordEx(RSNetConnHandle, const RSNetRecordQuery*) { return 0; }
RSNetRecordPlayHandle RSNetStartRecordPlayEx(RSNetConnHandle, const RSNetRecordPlayParam*) { return 0; }
int32_t RSNetStopRecordPlay(RSNetRecordPlayHandle*) { return 1; }
int32_t RSNetReqRecordData(RSNetRecordPlayHandle) { return 0; }
int32_t RSNetReposRecordData(RSNetRecordPlayHandle, const RSNetReposRecord*) { return 0; }
int32_t RSNetReplayRecordData(RSNetRecordPlayHandle) { return 0; }
int32_t RSNetReqRecordPlayCtrol(RSNetRecordPlayHandle, int32_t) { return 0; }
RSNetDownloadHandle RSNetStartDownloadRecord(RSNetConnHandle, const RSNetDownloadRecord*) { return 0; }
int32_t RSNetStopDownloadRecord(RSNetDownloadHandle*) { return 1; }
void RSNetSetTiming(const RSNetTiming*) {}
void RSNetSetSearchPorts(uint16_t, uint16_t) {}
void RSNetSetP2PDirectory(const char*) {}
}
