/*
 * Frames with format code 0 are dropped untouched; for others OnFormatChanged runs before m_format
 * is replaced, then ProcessFrame follows.
 */
#include "StreamSinkAbstract.h"

void StreamSinkAbstract::OnFrame(const AvFrame& frame)
{
    if (frame.m_format.code == 0) {
        return;
    }
    if (m_format != frame.m_format) {
        OnFormatChanged(m_format, frame.m_format, frame);
        m_format = frame.m_format;
    }
    ProcessFrame(frame);
}

void StreamSinkAbstract::OnFormatChanged(const MediaFormat&, const MediaFormat&, const AvFrame&)
{
}
