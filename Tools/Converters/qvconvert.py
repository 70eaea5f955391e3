#!/usr/bin/env python3
"""Command-line converters and extractors that the document library starts.

One program installed under several names in the data folder; the name it is
started under picks the tool:

  Doc2Docx.exe hx FILE [OUTDIR]       FILE (.doc, .wps, .rtf, .odt, .docx) to
                                      OUTDIR/NAME.docx and OUTDIR/NAME.htm
                                      (GBK web page, Word's section layout)
  pdf2docx.exe 1 FILE OUTDIR          PDF or picture to OUTDIR/NAME.docx
  NolqGlaener.exe -f FILE OUTDIR      text of FILE to OUTDIR/NAME.txt
  NolqGleaner --file FILE --dest DIR  text of FILE to DIR/BASENAME.txt; a mail
                                      to DIR/BASENAME.json, its attachments
                                      into DIR/NAME.eml.attach/
  pandoc.exe -s FILE -o OUT           LaTeX to a Word package
  antiword -m UTF-8.txt FILE          text of a legacy Word file on stdout
  7za x FILE -oDIR -aoa -pPASSWORD    archive members into DIR

Outputs go only where the caller says; file names reach every tool as single
arguments (never through a shell), made absolute so none can read as an option.
Exit status 0 means the output was written.
"""

import email
import email.policy
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

TIMEOUT = 300


def fail(msg):
    sys.stderr.write(os.path.basename(sys.argv[0]) + ": " + msg + "\n")
    sys.exit(1)


def run(args, **kw):
    try:
        return subprocess.run(args, stdin=subprocess.DEVNULL, timeout=TIMEOUT, **kw)
    except (OSError, subprocess.SubprocessError) as e:
        fail("cannot run %s: %s" % (args[0], e))


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def soffice(target, src, outdir):
    """One LibreOffice conversion with a profile of its own, so that runs in
    parallel never share one. Returns the output path or None.

    LibreOffice loads no file whose path is not UTF-8 (a GBK name), so it
    converts a copy under a plain name in a folder of its own."""
    exe = shutil.which("soffice") or shutil.which("libreoffice")
    if not exe:
        return None
    ext = target.split(":")[0]
    src_ext = os.path.splitext(src)[1]
    work = tempfile.mkdtemp(prefix="qvconv-lo-")
    try:
        profile, made_dir = os.path.join(work, "profile"), os.path.join(work, "out")
        plain = os.path.join(work, "input" + (src_ext if src_ext.isascii() else ""))
        try:
            shutil.copyfile(src, plain)
        except OSError:
            return None
        run([exe, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
             "--convert-to", target, "--outdir", made_dir, plain],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        made = os.path.join(made_dir, "input." + ext)
        if not os.path.isfile(made) or os.path.getsize(made) == 0:
            return None
        out = os.path.join(outdir, stem(src) + "." + ext)
        shutil.move(made, out)
        return out
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ---- text of office files -------------------------------------------------

def xml_texts(data, para_tags, text_tags):
    """Paragraph texts of an XML part: the text of text_tags inside each
    element of para_tags (local names), one line per paragraph."""
    lines = []
    root = ET.fromstring(data)

    def local(tag):
        return tag.rsplit("}", 1)[-1]

    def walk(elem):
        if local(elem.tag) in para_tags:
            if text_tags is None:
                lines.append("".join(elem.itertext()))
                return
            parts = []
            for sub in elem.iter():
                if local(sub.tag) in text_tags and sub.text:
                    parts.append(sub.text)
                if local(sub.tag) == "tab":
                    parts.append("\t")
            lines.append("".join(parts))
            return
        for child in elem:
            walk(child)

    walk(root)
    return "\n".join(l for l in lines if l.strip())


def number_key(name):
    m = re.search(r"(\d+)\.xml$", name)
    return int(m.group(1)) if m else 0


def xlsx_text(path):
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        shared = []
        if "xl/sharedStrings.xml" in names:
            root = ET.fromstring(z.read("xl/sharedStrings.xml"))
            for si in root:
                shared.append("".join(t.text or "" for t in si.iter() if t.tag.endswith("}t")))
        rows = []
        sheets = sorted((n for n in names if re.match(r"xl/worksheets/sheet\d+\.xml$", n)), key=number_key)
        for sheet in sheets:
            root = ET.fromstring(z.read(sheet))
            for row in root.iter():
                if not row.tag.endswith("}row"):
                    continue
                cells = []
                for c in row:
                    if not c.tag.endswith("}c"):
                        continue
                    kind = c.get("t", "")
                    value = ""
                    if kind == "inlineStr":
                        value = "".join(t.text or "" for t in c.iter() if t.tag.endswith("}t"))
                    else:
                        v = next((x for x in c if x.tag.endswith("}v")), None)
                        value = v.text if v is not None and v.text else ""
                        if kind == "s" and value.isdigit() and int(value) < len(shared):
                            value = shared[int(value)]
                    cells.append(value)
                if any(cells):
                    rows.append("\t".join(cells))
        return "\n".join(rows)


def pptx_text(path):
    with zipfile.ZipFile(path) as z:
        slides = sorted((n for n in z.namelist() if re.match(r"ppt/slides/slide\d+\.xml$", n)), key=number_key)
        return "\n".join(xml_texts(z.read(s), {"p"}, {"t"}) for s in slides)


def odf_text(path):
    with zipfile.ZipFile(path) as z:
        return xml_texts(z.read("content.xml"), {"p", "h"}, None)


def docx_text(path):
    with zipfile.ZipFile(path) as z:
        return xml_texts(z.read("word/document.xml"), {"p"}, {"t"})


def office_text(path):
    """Plain text through LibreOffice, for the formats read by Writer."""
    out = tempfile.mkdtemp(prefix="qvconv-")
    try:
        made = soffice("txt:Text (encoded):UTF8", path, out)
        if not made:
            return None
        with open(made, "rb") as f:
            return f.read().decode("utf-8", "replace").lstrip("\ufeff")
    finally:
        shutil.rmtree(out, ignore_errors=True)


def pdf_text(path):
    exe = shutil.which("pdftotext")
    if not exe:
        return None
    r = run([exe, "-enc", "UTF-8", path, "-"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None


def file_text(path):
    ext = os.path.splitext(path)[1].lower().lstrip(".")
    try:
        if ext == "pdf":
            return pdf_text(path)
        if ext in ("xlsx", "xlsm"):
            return xlsx_text(path)
        if ext in ("pptx", "pptm"):
            return pptx_text(path)
        if ext in ("odt", "ods", "odp"):
            return odf_text(path)
        if ext == "docx":
            return docx_text(path)
        if ext == "txt":
            with open(path, "rb") as f:
                return f.read().decode("utf-8", "replace")
    except (zipfile.BadZipFile, KeyError, ET.ParseError, OSError):
        pass
    return office_text(path)


def write_text(out, text):
    if text is None:
        fail("no text could be extracted")
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


# ---- mail -----------------------------------------------------------------

def safe_name(name, used):
    name = os.path.basename((name or "").replace("\\", "/")) or "attachment"
    name = name.lstrip(".") or "attachment"
    base, n = name, 1
    while name in used:
        name = "%d_%s" % (n, base)
        n += 1
    used.add(name)
    return name


def mail(path, dest):
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    texts = []
    attach = os.path.join(dest, stem(path) + ".eml.attach")
    used = set()
    for part in msg.walk():
        if part.is_multipart():
            continue
        filename = part.get_filename()
        disposition = part.get_content_disposition()
        if filename or disposition == "attachment":
            os.makedirs(attach, exist_ok=True)
            data = part.get_payload(decode=True) or b""
            with open(os.path.join(attach, safe_name(filename, used)), "wb") as f:
                f.write(data)
        elif part.get_content_type() == "text/plain":
            texts.append(part.get_content())
        elif part.get_content_type() == "text/html":
            texts.append(html.unescape(re.sub(r"<[^>]*>", " ", part.get_content())))
    result = {"subject": str(msg.get("subject", "")), "text": texts}
    with open(os.path.join(dest, os.path.basename(path) + ".json"), "w", encoding="utf-8") as f:
        json.dump(result, f, ensure_ascii=False)


# ---- Word package and web page --------------------------------------------

def word_layout_html(src_html, out_htm):
    """LibreOffice's web page in the layout the document library marks: GBK,
    one "WordSection" block, every paragraph and cell tag with attributes."""
    with open(src_html, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    text = re.sub(r"charset=utf-8", "charset=gb2312", text, flags=re.I)
    text = re.sub(r"<p>", "<p class=MsoNormal>", text)
    text = re.sub(r"<td>", "<td >", text)
    text = re.sub(r"(<body[^>]*>)", r"\1\n<div class=WordSection1>\n", text, count=1)
    text = text.replace("</body>", "</div>\n</body>", 1)
    with open(out_htm, "wb") as f:
        f.write(text.encode("gbk", "xmlcharrefreplace"))


def doc2docx(args):
    if len(args) < 2 or args[0] != "hx":
        fail("usage: Doc2Docx.exe hx FILE [OUTDIR]")
    src = os.path.abspath(args[1])
    outdir = os.path.abspath(args[2]) if len(args) > 2 else os.path.dirname(src)
    if not os.path.isfile(src):
        fail("no such file")
    package = src
    if not src.lower().endswith(".docx"):
        package = soffice("docx", src, outdir)
        if not package:
            fail("conversion to a Word package failed")
    work = tempfile.mkdtemp(prefix="qvconv-")
    try:
        page = soffice("html", package, work)
        if not page:
            fail("conversion to a web page failed")
        word_layout_html(page, os.path.join(outdir, stem(src) + ".htm"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def pandoc(args, out):
    exe = shutil.which("pandoc")
    if not exe:
        fail("pandoc is missing")
    r = run([exe] + args + ["-o", out], stdout=subprocess.DEVNULL)
    if r.returncode != 0 or not os.path.isfile(out):
        fail("pandoc failed")


def pdf2docx(args):
    if len(args) < 3:
        fail("usage: pdf2docx.exe 1 FILE OUTDIR")
    src, outdir = os.path.abspath(args[1]), os.path.abspath(args[2])
    out = os.path.join(outdir, stem(src) + ".docx")
    work = tempfile.mkdtemp(prefix="qvconv-")
    try:
        page = os.path.join(work, "page.html")
        if src.lower().endswith((".pdf", ".ps")):
            text = pdf_text(src)
            if text is None:
                fail("no text could be read")
            paras = [" ".join(p.split()) for p in re.split(r"\n\s*\n|\f", text)]
            body = "".join("<p>%s</p>\n" % html.escape(p) for p in paras if p)
        else:
            body = '<p><img src="%s"></p>\n' % html.escape(src, quote=True)
        with open(page, "w", encoding="utf-8") as f:
            f.write("<html><body>\n" + body + "</body></html>\n")
        pandoc(["-f", "html", page], out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def latex(args):
    if len(args) < 4 or args[0] != "-s" or args[2] != "-o":
        fail("usage: pandoc.exe -s FILE -o OUT")
    pandoc(["-s", "-f", "latex", os.path.abspath(args[1])], os.path.abspath(args[3]))


def gleaner(args):
    opts = dict(zip(args[::2], args[1::2]))
    src, dest = opts.get("--file"), opts.get("--dest")
    if not src or not dest:
        fail("usage: NolqGleaner --file FILE --dest DIR")
    src, dest = os.path.abspath(src), os.path.abspath(dest)
    if src.lower().endswith(".eml"):
        mail(src, dest)
    else:
        write_text(os.path.join(dest, os.path.basename(src) + ".txt"), file_text(src))


def glaener(args):
    if len(args) < 3 or args[0] != "-f":
        fail("usage: NolqGlaener.exe -f FILE OUTDIR")
    src, dest = os.path.abspath(args[1]), os.path.abspath(args[2])
    write_text(os.path.join(dest, stem(src) + ".txt"), file_text(src))


def antiword(args):
    if len(args) < 3:
        fail("usage: antiword -m UTF-8.txt FILE")
    src = os.path.abspath(args[-1])
    exe = shutil.which("antiword")
    if exe:
        r = run([exe, "-m", "UTF-8.txt", "--", src], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if r.returncode == 0 and r.stdout.strip():
            sys.stdout.buffer.write(r.stdout)
            return
    text = office_text(src)
    if text is None:
        fail("no text could be extracted")
    sys.stdout.write(text)


def sevenzip(args):
    if len(args) < 2 or args[0] != "x":
        fail("usage: 7za x FILE -oDIR -aoa -pPASSWORD")
    src = os.path.abspath(args[1])
    switches = [a for a in args[2:] if a.startswith("-o") or a.startswith("-p") or a == "-aoa"]
    outdir = next((a[2:] for a in switches if a.startswith("-o")), None)
    if not outdir:
        fail("no output folder")
    exe = shutil.which("7za") or shutil.which("7z")
    if not exe:
        fail("7za is missing")
    r = run([exe, "x", "-y"] + switches + ["--", src], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Links among the members could point anywhere; they are not members.
    for top, dirs, files in os.walk(outdir):
        for n in dirs + files:
            p = os.path.join(top, n)
            if os.path.islink(p):
                os.unlink(p)
    if r.returncode not in (0, 1):
        fail("extraction failed")


TOOLS = {
    "Doc2Docx.exe": doc2docx,
    "pdf2docx.exe": pdf2docx,
    "pandoc.exe": latex,
    "NolqGleaner": gleaner,
    "NolqGlaener.exe": glaener,
    "antiword": antiword,
    "7za": sevenzip,
}


def main():
    tool = TOOLS.get(os.path.basename(sys.argv[0]))
    if not tool:
        fail("unknown tool name")
    tool(sys.argv[1:])


if __name__ == "__main__":
    main()
