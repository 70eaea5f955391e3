// What each component library exports, and nothing else.

#include <set>
#include <string>

#include "ComponentFixture.h"

namespace {

// Each library's exports are compared as a whole set, so a missing symbol fails the test just as
// an extra one does. Adding, renaming or hiding an exported call therefore means editing the
// matching set here. Order and duplicates in the lists don't matter, since both sides are compared
// as sets.
TEST(ComponentDeliverables, ExportExactlyTheirInterface)
{
    const std::set<std::string> tp = {
        "TopicPluck_Init", "TopicPluck_Exit", "TopicPluck_GetLastErrorMsg", "TopicPluck_ImportUserDict",
        "TopicPluck_ImportKeyBlackList", "TopicPluck_AddUserWord", "TopicPluck_CleanUserWord",
        "TopicPluck_SaveTheUsrDic", "TopicPluck_DelUsrWord", "TopicPluck_GetKeyWords", "TopicPluck_GetFileKeyWords",
        "TopicPluck_Batch_Start", "TopicPluck_Batch_AddFile", "TopicPluck_Batch_AddMem", "TopicPluck_Batch_Complete",
        "TopicPluck_Batch_GetResult"};
    EXPECT_EQ(qvtest::ExportedSymbols(QV_TOPICPLUCK_LIBRARY), tp);
    const std::set<std::string> cgs = {
        "CGS_Init", "CGS_Exit", "CGS_GetLastErrorMsg", "CGS_GetNewWords", "CGS_GetFileNewWords", "CGS_Batch_Start",
        "CGS_Batch_AddFile", "CGS_Batch_AddMem", "CGS_Batch_Complete", "CGS_Batch_GetResult", "CGS_Result2UserDict"};
    EXPECT_EQ(qvtest::ExportedSymbols(QV_COINAGESPOT_LIBRARY), cgs);
    // The last entry is a C++ function under its mangled name: 18 counts the letters of
    // GetCountryProvince and P14 announces a pointer to a 14-character type name, so renaming the
    // parameter's type changes the symbol.
    const std::set<std::string> pg = {
        "PG_Init", "PG_Exit", "PG_ParseDocE", "PG_GetResult", "PG_GetSentimentScore", "PG_ReleaseHandle",
        "PG_ComputeSentimentDoc", "PG_ImportSentimentDict", "PG_ImportUserDict", "PG_ImportKeyBlackList",
        "PG_AddUserWord", "PG_CleanUserWord", "PG_SaveTheUsrDic", "PG_DelUsrWord", "PG_GetLastErrorMsg",
        "_Z18GetCountryProvinceP14_tPageSiftData"};
    EXPECT_EQ(qvtest::ExportedSymbols(QV_PAGEDISTILL_LIBRARY), pg);
    // The entries from _Z12 on are C++ symbols; B5cxx11 marks libstdc++'s newer std::string ABI,
    // so building with the older one would change that name.
    const std::set<std::string> qvst = {
        "QVST_Init", "QVST_Exits", "QVST_ImportUserDict", "QVST_GetLastErrorMsg", "QVST_GetParagraphSent",
        "QVST_GetFileSent", "QVST_GetParagraphSentE", "QVST_GetFileSentE",
        "_Z12QVST_InitMapRSt3mapI5stKeyiSt4lessIS0_ESaISt4pairIKS0_iEEERS_IiiS1_IiESaIS3_IKiiEEE",
        "_Z8StatSMapRSt3mapI5stKeyiSt4lessIS0_ESaISt4pairIKS0_iEEEPKc", "_ZltRK5stKeyS1_", "_Z6changePc",
        "_Z11IsFileExisti", "_Z22g_sSentiAnalysisResultB5cxx11"};
    EXPECT_EQ(qvtest::ExportedSymbols(QV_QVSENTIMENTANALYSIS_LIBRARY), qvst);
}

}  // namespace
