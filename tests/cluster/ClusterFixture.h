#ifndef QV_TESTS_CLUSTERFIXTURE_H
#define QV_TESTS_CLUSTERFIXTURE_H

// A small clustering data folder written by the lexicon classes: a dozen
// words with known ids (their order in Words()) and word classes, and a
// filter list. CLUS_Init takes Root(); CParserCore::fn_bInit takes Data().

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace clustertest {

// Log and error lines of every test go to a folder of the test program's own.
class LogFolder : public ::testing::Environment {
public:
    void SetUp() override { g_sLogPath = dir.Path(); }
    // Everything the error files of the folder hold.
    static std::string ErrorLines()
    {
        std::string s;
        if (DIR* d = opendir(Get().dir.Path().c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string sName = e->d_name;
                if (sName.size() > 4 && sName.compare(sName.size() - 4, 4, ".err") == 0)
                    s += qvtest::ReadAll(Get().dir.File(sName));
            }
            closedir(d);
        }
        return s;
    }
    static LogFolder& Get()
    {
        static LogFolder* p = static_cast<LogFolder*>(::testing::AddGlobalTestEnvironment(new LogFolder));
        return *p;
    }

private:
    qvtest::TempDir dir;
};
inline LogFolder& g_logFolder = LogFolder::Get();

struct Word {
    std::string sWord;  // GBK
    int nClass;
};

// Ids are the positions in this list.
inline const std::vector<Word>& Words()
{
    static const std::vector<Word> words = {
        {"中国", 0},   {"人民", 0},   {"银行", 0},     {"利率", 0},  {"调整", 0},  {"的", 1},    {"，", 1},
        {"。", 1},     {"和", 2},     {"我们", 4},     {"上", 3},    {"系统", 0},  {"配置", 0},  {"文件", 0},
        {"网络", 0},   {"服务", 0},   {"重要", 5},     {"新闻", 5},  {"天", 0},    {"北京市", 0}, {"内蒙古自治区", 0},
        {"程序", 0},   {"安装", 0},   {"../x", 0},     {"发布", 0},  {"消息", 0},  {"经济", 0},  {"增长", 0},
        {"市场", 0},   {"价格", 0},   {"软件", 0},     {"版本", 0},  {"更新", 0},  {"用户", 0},  {"数据", 0},
        {"库存", 0},   {"政策", 0},   {"分析", 0},     {"报告", 0},  {"技术", 0},  {"研究", 0},  {"方法", 0}};
    return words;
}

inline int Id(const std::string& sWord)
{
    for (size_t i = 0; i < Words().size(); ++i)
        if (Words()[i].sWord == sWord) return static_cast<int>(i);
    return -1;
}

class DataFolder {
public:
    // sFilter: the content of "userfilterword.txt" (GBK).
    explicit DataFolder(const std::vector<Word>& words = Words(), const std::string& sFilter = "人民银行\r\n")
    {
        mkdir(Data().c_str(), 0755);
        CPDAT dict(0);
        dict.AddWordInit();
        for (const Word& w : words) dict.AddWord(w.sWord.c_str());
        dict.AddWordComplete();
        dict.Save(Data("Dict.pdat").c_str());
        CWordList list(false, nullptr);
        list.AddWordInit();
        CUnigram classes(static_cast<int>(words.size()));
        for (size_t i = 0; i < words.size(); ++i) {
            list.AddWord(words[i].sWord.c_str(), static_cast<int>(i));
            if (words[i].nClass) classes.AddFreq(static_cast<int>(i), words[i].nClass);
        }
        list.AddWordComplete();
        list.Save(Data("Dict.wordlist").c_str());
        classes.Save(Data("stop.ung").c_str());
        qvtest::WriteAll(Data("userfilterword.txt"), sFilter);
    }

    const std::string& Root() const { return dir.Path(); }
    std::string Data(const std::string& sName = "") const
    {
        return dir.Path() + "/Data" + (sName.empty() ? "" : "/" + sName);
    }

    // Links the generated encoding model and code translation tables.
    void LinkCodeTables() const
    {
        for (const char* s : {"CodeTrans.model", "GBK.pdat", "GBK.wordlist", "UTF8.pdat", "UTF8.wordlist", "GBK2UTF.map",
                              "UTF2GBK.map", "BIG5.pdat", "BIG5.wordlist", "GBK2BIG.map", "BIG2GBK.map", "GBKA.pdat",
                              "GBKA.wordlist", "GBKA2GBK.map", "GBK2GBKA.map", "GBKA2UTF.map", "UTF2GBKA.map"}) {
            const std::string sSource = qvtest::BinaryDir() + "/Data/" + s;
            symlink(sSource.c_str(), Data(s).c_str());
        }
    }

    qvtest::TempDir dir;
};

// The generated data folder's root (build/), when its clustering files exist.
inline bool GeneratedDataExists()
{
    struct stat st;
    return stat((qvtest::BinaryDir() + "/Data/Dict.pdat").c_str(), &st) == 0;
}

}  // namespace clustertest

#endif
