#!/usr/bin/env python3
"""Documents built by scripts through the program: zorv.documentCreator renders rows into
an HTML page (checked by fragment and by libxml2's HTML parser, which must find no error in
any page, its embedded font by fontTools; the shell's help and the value agree that it is
a string) and into PDF files (poppler's pdfinfo and pdftotext, qpdf, and zbar reading
the barcodes off pages rendered at 300 dpi); addRow keeps or drops rows by their widths,
and the collected document outlives a script run.

Usage: docscript.py ZORVCLI
"""

import base64
import io
import json
import os
import re
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont
from PIL import Image

from fsscript import ATTEMPT, Checks, conversion, run_module
from timelimits import time_limit

ALT = 'say "hi" & <go>'
SVG = b'<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="red"/></svg>'

MODULE = ATTEMPT + r"""
const d = zorv.documentCreator;
function buffer(bytes) { return new Uint8Array(bytes).buffer; }
function p(width, text, alignment) { return {type: "paragraph", content: {width: width, text: text, alignment: alignment || "left"}}; }
function heading(level, text) { return {type: "heading", content: {level: level, text: text}}; }
function barcode(text, alignment) { return {type: "barcode", content: {width: 12, text: text, alignment: alignment}}; }
function cell(text, alignment) { return {text: text, alignment: alignment}; }
function table(header) {
    return {type: "table", content: {width: 12, columnWidths: [30, 70], columnHeaders: header ? [cell("Part", "left"), cell("Count", "right")] : [],
                                     rows: [[cell("a", "left"), cell("b", "left")]], alignment: "left"}};
}
function image(type, uuid, bytes) { return {type: "image", content: {width: 6, type: type, uuid: uuid, data: buffer(bytes), alignment: "center"}}; }
const portrait = {orientation: "portrait"};
const landscape = {orientation: "landscape"};
export function run() {
    const out = {};
    const page = [[{type: "pageBreak", content: {}}], [table(false)], [p(6, "left half"), p(6, "right half")],
                  [heading(1, "Job card ZORV")], [barcode("ZORV4711", "center")],
                  [image("png", ALT, PNG), image("svg", "logo", SVG)], [{type: "separator", content: {}}]];
    out.html = d.renderIntoHtml(page, portrait);
    out.landscapeHtml = d.renderIntoHtml([], landscape);

    const card = [[heading(1, "Job card 4711")], [p(8, "Quotation for the motor bracket"), p(4, "2 pieces", "right")],
                  [barcode("ZORV4711", "center")], [p(12, "&nbsp;")], [barcode("A<B>&C", "left")], [table(true)],
                  [image("png", "photo", PNG)]];
    out.cardHtml = d.renderIntoHtml(card, portrait);
    out.written = [zorv.io.fs.writeFile("card.pdf", d.renderIntoPdf(card, portrait)),
                   zorv.io.fs.writeFile("landscape.pdf", d.renderIntoPdf(card, landscape)),
                   zorv.io.fs.writeFile("empty.pdf", d.renderIntoPdf([], portrait))];

    d.clear();
    const before = d.pdf().byteLength > 0;
    out.addRow = [d.addRow([p(6, "kept six"), p(6, "kept other six")]),
                  d.addRow([p(6, "dropped six"), p(7, "dropped seven")]),
                  d.addRow([heading(2, "Dropped heading"), p(1, "one")]),
                  d.addRow([heading(2, "Lone heading")]),
                  d.addRow([]), before];
    out.written.push(zorv.io.fs.writeFile("collected.pdf", d.pdf()),
                     zorv.io.fs.writeFile("drawn.pdf", d.renderIntoPdf([[heading(2, "Drawn heading"), p(1, "one")]], portrait)),
                     zorv.io.fs.writeFile("collectedAgain.pdf", d.pdf()));
    out.errors = [attempt(() => d.renderIntoPdf(card, undefined)),
                  attempt(() => d.renderIntoHtml(5, 5)),
                  attempt(() => d.renderIntoHtml([[{type: "Paragraph", content: {}}]], portrait)),
                  attempt(() => d.addRow([{type: "paragraph", content: {width: 6, text: "no alignment"}}])),
                  attempt(() => d.renderIntoHtml([[{type: "separator"}]], portrait)),
                  attempt(() => d.addRow(5)), attempt(() => d.renderIntoHtml([5], portrait))];
    d.clear();
    return out;
}
"""

# Two lines of the interactive shell, each its own script run.
SHELL = ('zorv.documentCreator.addRow([{type: "paragraph", content: {width: 12, text: "Persisted row", alignment: "left"}}])\n'
         'zorv.io.fs.writeFile("persisted.pdf", zorv.documentCreator.pdf())\n'
         ':help zorv.documentCreator.renderIntoHtml\n'
         'typeof zorv.documentCreator.renderIntoHtml([], {orientation: "portrait"})\n')


def png_bytes():
    image = Image.new("RGB", (40, 30), (255, 0, 0))
    data = io.BytesIO()
    image.save(data, format="PNG")
    return data.getvalue()


def xpath(html, expression):
    run = subprocess.run(["xmllint", "--html", "--xpath", expression, "-"], input=html.encode("utf-8"),
                         capture_output=True)
    return run.stdout.decode("utf-8").strip()


def html_errors(html):
    """What libxml2's HTML parser says of a page: nothing for a well-formed one."""
    run = subprocess.run(["xmllint", "--html", "--noout", "-"], input=html.encode("utf-8"), capture_output=True)
    return run.stderr.decode("utf-8") + ("" if run.returncode == 0 else f"exit code {run.returncode}")


def text_of(pdf):
    return subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, check=True).stdout.decode("utf-8")


def page_size(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True).stdout.decode("utf-8")
    return re.search(r"Page size:\s+(.*)", info).group(1).strip()


def qpdf_ok(pdf):
    run = subprocess.run(["qpdf", "--check", pdf], capture_output=True)
    return run.returncode == 0 or run.stdout.decode() + run.stderr.decode()


def barcodes(pdf, folder):
    prefix = os.path.join(folder, "page")
    subprocess.run(["pdftoppm", "-r", "300", "-png", pdf, prefix], check=True)
    pages = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.startswith("page"))
    run = subprocess.run(["zbarimg", "-q", "--raw", *pages], capture_output=True)
    return sorted(run.stdout.decode("utf-8").split("\n")[:-1])


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    png = png_bytes()
    module = MODULE.replace("PNG", json.dumps(list(png))).replace("SVG", json.dumps(list(SVG))).replace(
        "ALT", json.dumps(ALT))
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, module)
        html = out["html"]

        for name in ("html", "landscapeHtml", "cardHtml"):
            check(f"{name} read by xmllint --html without error", html_errors(out[name]), "")
        check("page break row", '<div style="display: grid; grid-template-columns: 100% ;"><div><p style="page-break-after:'
              ' always;"></p></div></div>' in html, True)
        check("table 30/70", '<table width=100%><col width=30%><col width=70%><tr></tr><tr><td align="left">a'
              '</td><td align="left">b</td></tr></table>' in html, True)
        check("halves", 'grid-template-columns: 50% 50% ;' in html, True)
        check("portrait page rule", "body {width: 210mm;" in html, True)
        check("landscape page rule", "body {width: 297mm;" in out["landscapeHtml"], True)

        check("heading", xpath(html, "string(//h1)"), "Job card ZORV")
        check("centred barcode", xpath(html, "count(//div[@align='center']/p[contains(@style, 'Code 128')])"), "1")
        sources = [xpath(html, f"string((//img)[{i}]/@src)") for i in (1, 2)]
        check("png data URL", sources[0].startswith("data:image/png;base64,")
              and base64.b64decode(sources[0].split(",", 1)[1]) == png, True)
        check("svg data URL", sources[1].startswith("data:image/svg+xml;base64,")
              and base64.b64decode(sources[1].split(",", 1)[1]) == SVG, True)
        check("quoted alt", xpath(html, "string((//img)[1]/@alt)"), ALT)

        font_url = re.search(r"src: url\('data:font/ttf;base64,([^']*)'\)", html)
        check("font data URL", font_url is not None, True)
        if font_url:
            font = TTFont(io.BytesIO(base64.b64decode(font_url.group(1))))
            check("font family", font["name"].getDebugName(1), "Code 128")
            check("TrueType outlines", "glyf" in font, True)
            check("start, stop and check glyphs", all(c in font.getBestCmap() for c in [0xD0, 0xD1, 0xD3, 0xC8, 0x7E]), True)

        check("files written", out["written"], [True] * 6)
        card = os.path.join(work, "card.pdf")
        check("portrait A4", page_size(card), "595 x 842 pts (A4)")
        check("landscape A4", page_size(os.path.join(work, "landscape.pdf")), "842 x 595 pts (A4)")
        text = text_of(card)
        for words in ("Job card 4711", "Quotation for the motor bracket", "2 pieces", "Part", "Count"):
            check(f"PDF text {words}", words in text, True)
        for name in ("card.pdf", "landscape.pdf", "empty.pdf"):
            check(f"{name} passes qpdf", qpdf_ok(os.path.join(work, name)), True)
        check("empty document has a page", re.search(r"Pages:\s+1\b", subprocess.run(
            ["pdfinfo", os.path.join(work, "empty.pdf")], capture_output=True).stdout.decode()) is not None, True)
        with tempfile.TemporaryDirectory() as pages:
            check("barcodes scan", barcodes(card, pages), ["A<B>&C", "ZORV4711"])

        check("addRow results", out["addRow"], [None] * 5 + [True])
        collected = text_of(os.path.join(work, "collected.pdf"))
        check("kept row", "kept six" in collected and "kept other six" in collected, True)
        check("lone heading kept", "Lone heading" in collected, True)
        check("dropped rows", ("dropped" in collected, "Dropped heading" in collected), (False, False))
        check("dropped rows logged", log.count("Document Row's Item widths inconsistent. Max width is 12. Actual width of "
                                               "row is 13.  Skipping row."), 2)
        check("renderIntoPdf draws the row addRow drops", "Drawn heading" in text_of(os.path.join(work, "drawn.pdf")), True)
        check("rendering leaves the collected document",
              text_of(os.path.join(work, "collectedAgain.pdf")), collected)

        fmt = "vncommonqt::renderers::DocumentFormat"
        errors = out["errors"]
        check("format missing", errors[0], {"error": conversion(fmt, "renderIntoPdf")})
        check("format named first", errors[1], {"error": conversion(fmt, "renderIntoHtml")})
        document = re.fullmatch(r'Error converting script argument of type (vnstd::vector<vnstd::vector<.+>) for '
                                r'function "renderIntoHtml"', errors[2]["error"])
        check("bad item type names the document type", document is not None, True)
        row = re.fullmatch(r'Error converting script argument of type (vnstd::vector<std::variant<.+>) for function '
                           r'"addRow"', errors[3]["error"])
        check("missing alignment names the row type", row is not None, True)
        check("separator without content", "error" in errors[4], True)
        # A value that is no array is no row, nor a list of rows.
        check("a number for a row", errors[5], {"error": conversion(row.group(1) if row else "", "addRow")})
        check("a number for the items of a row", errors[6], {"error": conversion(document.group(1) if document else "",
                                                                                  "renderIntoHtml")})

        shell = subprocess.run([zorvcli, "-c"], input=SHELL.encode(), cwd=work, capture_output=True, timeout=time_limit(300),
                               env=dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")))
        check("shell runs", shell.returncode, 0)
        reply = shell.stdout.decode("utf-8")
        check("help names the value a string", "The return value is a string holding one self-contained HTML page"
              in reply and "resourcePath" not in reply, True)
        check("the value is a string", '"return":"string"' in reply, True)
        check("rows outlive a script run", "Persisted row" in text_of(os.path.join(work, "persisted.pdf")), True)
    check.finish("docscript: all checks passed")


if __name__ == "__main__":
    main()
