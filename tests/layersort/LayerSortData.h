#ifndef QV_TESTS_LAYERSORTDATA_H
#define QV_TESTS_LAYERSORTDATA_H

// A private root for the classifier: "Data" links every generated file of
// the build's data folder but Configure.xml (copied with logging off) and
// "LayerSort", which each test makes for itself, so nothing a test writes
// reaches the build's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Corpus.h"
#include "MORVALE/API/KALPE_API.h"
#include "TestSupport.h"

namespace layersorttest {

class DataRoot {
public:
    DataRoot()
    {
        namespace fs = std::filesystem;
        const fs::path data = qvtest::BinaryDir() + "/Data";
        const fs::path link = fs::path(dir.Path()) / "Data";
        fs::create_directory(link);
        for (const fs::directory_entry& e : fs::directory_iterator(data)) {
            const std::string sName = e.path().filename().string();
            if (sName != "Configure.xml" && sName != "LayerSort") fs::create_symlink(e.path(), link / sName);
        }
        std::string sConfigure = qvtest::ReadAll((data / "Configure.xml").string());
        const size_t nLog = sConfigure.find("<Log>on</Log>");
        if (nLog != std::string::npos) sConfigure.replace(nLog, 13, "<Log>off</Log>");
        qvtest::WriteAll((link / "Configure.xml").string(), sConfigure);
    }
    const std::string& Path() const { return dir.Path(); }
    // The classifier folder, ending with a separator.
    std::string Folder() const { return dir.Path() + "/Data/LayerSort/"; }
    std::string MakeFolder() const
    {
        std::filesystem::create_directories(Folder());
        return Folder();
    }

private:
    qvtest::TempDir dir;
};

// Suites that share one segmenter started on a private root.
class SegmenterSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pRoot = new DataRoot;
        ASSERT_EQ(KALPE_Init(s_pRoot->Path().c_str(), 0), 1);
    }
    static void TearDownTestSuite()
    {
        KALPE_Exit();
        delete s_pRoot;
        s_pRoot = nullptr;
    }
    static inline DataRoot* s_pRoot = nullptr;
};

// Real labelled text: training and held-out pages of manual sections 1, 3
// and 7 (at most nPerSection training pages each), in UTF-8.
inline std::vector<corpus::Document> ManPages(corpus::Split split, size_t nPerSection)
{
    corpus::Query query;
    query.vecGroups = {"man1", "man3", "man7"};
    query.split = split;
    query.nPerGroup = split == corpus::Split::Train ? nPerSection : 0;
    return corpus::ReadManPages(query);
}

}  // namespace layersorttest

#endif
