#!/usr/bin/python3
"""Makes real-looking Chinese inspection reports (fire-safety inspections of
buildings) as Markdown and turns them into Word documents with pandoc.

    reportgen.py OUT.docx PAGES SEED [--faults]

Every report has a cover, contents, numbered chapters and sections, tables
of measured values, figures, cited standards from standards.txt and
conclusions. With --faults a few faults are placed on purpose: a superseded
standard edition, a conclusion that contradicts its measured value, a
skipped section number, a doubled comma and a required value quoted
differently from its clause. The same arguments give the same text."""

import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

BUILDINGS = ["综合楼", "办公楼", "商业中心", "住宅楼", "教学楼", "厂房", "仓库", "医院门诊楼"]
CITIES = ["北京市", "上海市", "广州市", "成都市", "武汉市", "西安市", "南京市", "杭州市"]
ITEMS = [
    ("室内消火栓栓口静压", "MPa", 0.10, 0.35),
    ("室内消火栓栓口动压", "MPa", 0.35, 0.50),
    ("喷头工作压力", "MPa", 0.05, 0.12),
    ("报警阀组报警压力", "MPa", 0.05, 0.10),
    ("应急照明地面照度", "lx", 1.0, 5.0),
    ("疏散指示标志间距", "m", 10.0, 20.0),
    ("排烟口风速", "m/s", 5.0, 10.0),
    ("正压送风余压值", "Pa", 25.0, 50.0),
    ("火灾报警控制器主电源电压", "V", 187.0, 242.0),
    ("感烟探测器响应时间", "s", 5.0, 30.0),
]
SYSTEMS = ["消防给水及消火栓系统", "自动喷水灭火系统", "火灾自动报警系统", "防烟排烟系统",
           "消防应急照明和疏散指示系统", "建筑灭火器配置", "防火分隔设施", "消防电梯"]
SENTENCES = [
    "检测人员按照检测方案对{sys}进行了逐项检查，检查过程中设备运行正常，未发现明显的损坏或缺失。",
    "现场核对了{sys}的设计文件、竣工图纸和产品合格证明文件，资料基本齐全，与现场安装情况一致。",
    "对{sys}的主要组件进行了外观检查和功能试验，组件标识清晰，安装牢固，操作灵活可靠。",
    "检测过程中使用的仪器均在检定有效期内，检测环境温度为{t}℃，相对湿度为{h}%，满足检测要求。",
    "根据{std}的有关规定，{sys}应定期进行维护保养，并做好相应的记录。",
    "建设单位应当加强对{sys}的日常巡查，发现故障及时报修，确保系统处于正常工作状态。",
    "本次检测共抽查{n}处测点，各测点的测量结果详见下表，测量方法符合规范要求。",
    "{sys}的联动控制功能经模拟试验验证，控制信号传输正确，反馈信号显示正常。",
]


def png(width, height, seed):
    """A small bar chart as a PNG (no imaging module needed)."""
    rnd = random.Random(seed)
    bars = [rnd.randint(height // 4, height - 8) for _ in range(6)]
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            k = x * 6 // width
            inside = (x % (width // 6)) > 3 and height - y <= bars[k]
            row += bytes((40, 110, 190) if inside else (250, 250, 250))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


DIGITS = "零壹贰叁肆伍陆柒捌玖"


def capital_amount(yuan):
    """An integer amount below 10^8 yuan in capital numerals, as contracts write it."""
    def four(n):
        out, zero = "", False
        for value, unit in ((1000, "仟"), (100, "佰"), (10, "拾"), (1, "")):
            d = n // value % 10
            if d:
                out += ("零" if zero and out else "") + DIGITS[d] + unit
                zero = False
            else:
                zero = True
        return out
    high, low = divmod(yuan, 10000)
    text = four(high) + "万" if high else ""
    if low:
        text += ("零" if high and low < 1000 else "") + four(low)
    return text + "元整"


def identity_number(base17):
    """A resident identity number with its check digit."""
    weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
    total = sum(int(c) * w for c, w in zip(base17, weights))
    return base17 + "10X98765432"[total % 11]


def contract(rnd, seed, building, client, org, faults):
    """The commission's contract data on the cover. With faults the amount in
    capital numerals differs, the signing date does not exist, the identity
    number's check digit is wrong and the client's name is shortened at its
    seal."""
    fee = rnd.randint(12, 98) * 500
    year = 2020 + seed % 5
    number = identity_number("1101011990030%d12%d" % (seed % 10, seed % 7))
    lines = ["项目名称：%s消防检测项目" % building,
             "甲方：%s" % client,
             "乙方：%s" % org,
             "合同金额：人民币%d元，大写金额：%s。" % (fee, capital_amount(fee - 500 if faults else fee)),
             "签订日期：%d年%s日" % (year, "2月30" if faults else "2月28"),
             "项目负责人：王明",
             "负责人身份证号：%s" % (number[:-1] + ("1" if number[-1] != "1" else "2") if faults else number)]
    return [line + "\n" for line in lines]


def standards():
    rows = []
    with open(os.path.join(HERE, "standards.txt"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                title, number, old = line.rstrip("\n").split("\t")
                rows.append((title, number, int(old)))
    return rows


def report(pages, seed, faults, figure):
    rnd = random.Random(seed)
    stds = standards()
    city, building = rnd.choice(CITIES), rnd.choice(BUILDINGS)
    org = "%s消防技术服务有限公司" % city[:-1]
    client = "%s%s物业管理有限公司" % (city[:-1], rnd.choice(["恒信", "华远", "中安", "金盛"]))
    out = []
    out.append("---\ntitle: %s%s建筑消防设施检测报告\n---\n" % (city, building))
    out.append("报告编号：XF-%d-%04d\n" % (2020 + seed % 5, seed % 10000))
    out.append("委托单位：%s\n" % client)
    out.append("检测单位：%s\n" % org)
    out.append("检测日期：%d年%d月%d日\n" % (2020 + seed % 5, 1 + seed % 12, 1 + seed % 28))
    out.extend(contract(random.Random(seed * 7919 + 1), seed, building, client, org, faults))

    chapters = 2 + max(2, (pages - 3) // 2)  # about two pages a chapter
    fault_chapter = 3 if faults else -1
    out.append("# 1 工程概况\n")
    out.append("## 1.1 项目基本情况\n")
    out.append("本项目位于%s，建筑名称为%s，建筑高度%.1f m，地上%d层，地下%d层，总建筑面积%d m<sup>2</sup>。"
               "建筑耐火等级为一级，使用性质为%s。\n" % (city, building, rnd.uniform(24, 99), rnd.randint(6, 30),
                                            rnd.randint(1, 3), rnd.randint(8000, 90000), building))
    out.append("## 1.2 检测范围\n")
    out.append("本次检测范围包括%s等建筑消防设施。\n" % "、".join(SYSTEMS[:5]))

    out.append("# 2 检测依据\n")
    for k, (title, number, old) in enumerate(stds, 1):
        cited = number
        if faults and k == 1 and old:
            cited = number.split("-")[0] + "-%d" % old  # a superseded edition
        out.append("%d. 《%s》%s\n" % (k, title, cited))
    out.append("\n")

    for c in range(3, chapters + 1):
        sys_name = SYSTEMS[(c - 3) % len(SYSTEMS)]
        title, number, _ = stds[(c - 3) % len(stds)]
        out.append("# %d %s检测\n" % (c, sys_name))
        sections = 4
        numbers = list(range(1, sections + 1))
        if c == fault_chapter:
            numbers = [1, 2, 4, 5]  # 3 is skipped
        for s in numbers:
            out.append("## %d.%d %s检测情况%d\n" % (c, s, sys_name, s))
            for _ in range(5):
                text = "".join(rnd.choice(SENTENCES).format(sys=sys_name, std="《%s》%s" % (title, number),
                                                            t=rnd.randint(5, 30), h=rnd.randint(30, 80),
                                                            n=rnd.randint(5, 40)) for _ in range(3))
                if c == fault_chapter and s == 2:
                    text = text.replace("，", "，，", 1)  # a doubled comma
                out.append(text + "\n")
            if s == numbers[1]:
                item, unit, low, high = ITEMS[(c + s) % len(ITEMS)]
                out.append("表%d.%d %s测量结果\n" % (c, s, item))
                out.append("| 序号 | 检测部位 | 标准要求 | 实测值 | 结论 |\n|---|---|---|---|---|\n")
                for r in range(1, 9):
                    value = rnd.uniform(low, high)
                    verdict = "符合"
                    if c == fault_chapter and r == 3:
                        value = low * 0.8  # below the requirement, still called conforming
                    out.append("| %d | %d层%s | %.2f～%.2f %s | %.2f %s | %s |\n" %
                               (r, r, rnd.choice(["东侧", "西侧", "楼梯间", "走道"]), low, high, unit, value, unit,
                                verdict))
                out.append("\n")
                quoted = "%.2f" % low
                if c == fault_chapter:
                    quoted = "%.2f" % (low * 1.5)  # quoted differently from the clause
                out.append("依据《%s》%s第%d.%d条，%s不应小于%s %s。\n" % (title, number, 5 + c % 4, 1 + s, item,
                                                              quoted, unit))
            if s == numbers[2] and figure:
                out.append("![图%d.%d %s测量值分布](%s)\n" % (c, s, sys_name, figure))
    out.append("# %d 检测结论\n" % (chapters + 1))
    out.append("经检测，%s的建筑消防设施%s。建议委托单位对检测中发现的问题及时整改，并按照《%s》%s的要求"
               "定期进行维护保养。\n" % (building, "基本符合要求" if faults else "符合要求", stds[7][0], stds[7][1]))
    out.append("检测单位：%s（盖章）\n" % org)
    if faults:
        out.append("甲方（盖章）：%s物业管理公司\n" % client[:-len("物业管理有限公司")])
    return "\n".join(out)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    target, pages, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    faults = "--faults" in sys.argv[4:]
    with tempfile.TemporaryDirectory() as work:
        figure = os.path.join(work, "figure.png")
        with open(figure, "wb") as f:
            f.write(png(240, 120, seed))
        source = os.path.join(work, "report.md")
        with open(source, "w", encoding="utf-8") as f:
            f.write(report(pages, seed, faults, figure))
        temp = target + ".tmp.docx"
        subprocess.run(["pandoc", "--toc", "--toc-depth=2", "-V", "toc-title=目录", "-f", "markdown", "-o", temp,
                        source], check=True, cwd=work)
        os.replace(temp, target)


if __name__ == "__main__":
    main()
