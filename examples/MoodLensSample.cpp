// Example host (its texts are UTF-8 literals): loads libMoodLens.so, starts it on a data folder with UTF-8
// texts (encoding code 1), scores review sentences and prints each one's
// polarity and marked-up words, then the result towards one object word.
//
// usage: moodlens_sample DATA_PARENT_FOLDER [SENTENCE...] [LIBRARY via MOODLENS_LIBRARY]

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef QV_MOODLENS_LIBRARY
#define QV_MOODLENS_LIBRARY "libMoodLens.so"
#endif

namespace {

struct MoodLensLibrary {
    void* handle = nullptr;
    int (*Init)(const char*, int) = nullptr;
    double (*SentimentPoint)(const char*) = nullptr;
    const char* (*SentencePoint)(const char*) = nullptr;
    const char* (*OneObjectResult)(const char*, const char*, const char*) = nullptr;
    const char* (*LastErrorMsg)() = nullptr;
    int (*Exit)() = nullptr;

    explicit MoodLensLibrary(const char* sPath) : handle(dlopen(sPath, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle) return;
        Init = reinterpret_cast<int (*)(const char*, int)>(dlsym(handle, "ST_Init"));
        SentimentPoint = reinterpret_cast<double (*)(const char*)>(dlsym(handle, "ST_GetSentimentPoint"));
        SentencePoint = reinterpret_cast<const char* (*)(const char*)>(dlsym(handle, "ST_GetSentencePoint"));
        OneObjectResult = reinterpret_cast<const char* (*)(const char*, const char*, const char*)>(
            dlsym(handle, "ST_GetOneObjectResult"));
        LastErrorMsg = reinterpret_cast<const char* (*)()>(dlsym(handle, "ST_GetLastErrorMsg"));
        Exit = reinterpret_cast<int (*)()>(dlsym(handle, "ST_Exit"));
    }
    ~MoodLensLibrary()
    {
        if (handle) dlclose(handle);
    }
    bool Ready() const { return Init && SentimentPoint && SentencePoint && OneObjectResult && LastErrorMsg && Exit; }
};

// The text of a CDATA section inside the item's tags.
std::string Clue(const std::string& sXml)
{
    const size_t a = sXml.find("<![CDATA["), b = sXml.find("]]>");
    return a == std::string::npos || b == std::string::npos ? "" : sXml.substr(a + 9, b - a - 9);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s DATA_PARENT_FOLDER [SENTENCE...]\n", argv[0]);
        return 2;
    }
    const char* sLibrary = getenv("MOODLENS_LIBRARY") ? getenv("MOODLENS_LIBRARY") : QV_MOODLENS_LIBRARY;
    MoodLensLibrary lib(sLibrary);
    if (!lib.Ready()) {
        fprintf(stderr, "cannot load %s: %s\n", sLibrary, dlerror());
        return 1;
    }
    // The build's folder of the library is <build>/moodlens; an installed one
    // is share/QVText/moodlens.
    const std::string sFolder = std::string(argv[1]) + "/moodlens";
    if (lib.Init(sFolder.c_str(), 1) != 1) {
        fprintf(stderr, "ST_Init failed on %s: %s\n", sFolder.c_str(), lib.LastErrorMsg());
        return 1;
    }
    std::vector<std::string> vecSentences(argv + 2, argv + argc);
    if (vecSentences.empty())
        vecSentences = {u8"这款手机的屏幕很清晰，拍照效果也很出色。", u8"快递包装破损，里面的杯子碎了两个。",
                        u8"这个软件一点都不好用，界面乱七八糟。", u8"客服回复及时，问题很快就解决了。",
                        u8"虽然价格有点高，但是质量确实过硬。", u8"我是昨天下午在商场买的这台电脑。"};
    for (const std::string& s : vecSentences)
        printf("%+.2f  %s\n       %s\n", lib.SentimentPoint(s.c_str()), s.c_str(),
               Clue(lib.SentencePoint(s.c_str())).c_str());

    const char* sTitle = u8"新手机到了";
    const char* sContent = u8"手机外观漂亮，用起来很流畅。只是手机的电池不耐用。充电器倒是很好。";
    printf(u8"\nTowards 手机 in \"%s\" / \"%s\":\n%s", sTitle, sContent, lib.OneObjectResult(sTitle, sContent, u8"手机"));
    lib.Exit();
    return 0;
}
