#include "audio/analysis/result_append.h"

bool AppendAnalysisResult(uint16_t id, const std::function<void(LAudInfoAppender&)>& write)
{
    LAudInfoAppender appender;
    if (!appender.OpenAudInfoForAppend(id))
        return false;
    write(appender);
    // Commits only when every step succeeded and every chunk was ended.
    return appender.CloseAudInfo();
}
