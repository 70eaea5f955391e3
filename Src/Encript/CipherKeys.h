#ifndef QV_ENCRIPT_CIPHERKEYS_H
#define QV_ENCRIPT_CIPHERKEYS_H

// The keys of the repeating-key cipher (CVDKEncript), in one place. They are
// settings of this system, not secrets: they only keep stored files from
// reading as plain text. A file enciphered with one of them can be read back
// only with the same key, so changing a value here makes the files written
// with the old value unreadable. This file is compiled as GBK like the rest
// of the core, so the Chinese characters below are GBK bytes.

// Word lists (.wordlist) stored enciphered: 136 bytes, a few ASCII
// characters and GBK characters.
inline constexpr char QV_WORDLIST_KEY[] =
    "QVtext山高水长风清月明春华秋实天道酬勤厚德载物海纳百川有容乃大宁静致远淡泊明志"
    "学而不厌诲人不倦温故知新行稳致远守正创新笃行不怠积厚成器之";

// Result lines of the term scanner's result files: 182 bytes, 12 ASCII
// letters followed by 85 GBK characters.
inline constexpr char QV_RESULTLINE_KEY[] =
    "TermSweepKey千里之行始于足下不积跬步无以至千里不积小流无以成江海锲而不舍金石可镂"
    "骐骥一跃不能十步驽马十驾功在不舍君子博学而日参省乎己则知明而行无过矣登高而招臂非加长也而见者远顺风而呼";

// Ids and messages of the report checker's error-message catalogue: eight
// ASCII characters, two digits and six capitals. Fixed by the file format,
// so catalogues made elsewhere load.
inline constexpr char QV_ERRMSG_KEY[] = "73KLBYDF";

static_assert(sizeof(QV_WORDLIST_KEY) - 1 == 136, "word-list key is 136 bytes");
static_assert(sizeof(QV_RESULTLINE_KEY) - 1 == 182, "result-line key is 182 bytes");
static_assert(sizeof(QV_ERRMSG_KEY) - 1 == 8, "catalogue key is 8 bytes");

#endif
