#!/usr/bin/env python3
"""End-to-end scenarios: the real smo-studio driven through the accessibility bus, its results
compared with what smo-run gives for the same file.

    scenarios.py SCENARIO BUILD_FOLDER SOURCE_FOLDER

SCENARIO is a name from SCENARIOS below. A failing scenario leaves BUILD_FOLDER/e2e/SCENARIO-
failure.png, the screen at its last step.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as robot  # noqa: E402
from desktop import Failure, find, find_all, text_of, wait_for  # noqa: E402

BUILD = SOURCE = ""
MAIN_TITLE = "Имитационное моделирование СМО"


def program():
    return os.path.join(BUILD, "src", "app", "smo-studio")


def smo_run(*arguments):
    out = subprocess.run([os.path.join(BUILD, "src", "cli", "smo-run"), *arguments],
                         capture_output=True, text=True, timeout=60)
    return out.stdout


def example(name):
    return os.path.join(SOURCE, "examples", name)


def role(name):
    return getattr(robot.pyatspi, "ROLE_" + name)


# -- what the windows show, and what smo-run prints -----------------------------------------------

# The indicator groups of the experiment window and the report's section of each; the value boxes
# are named "<group>: <caption>", the lists that choose the object by the group's bold caption.
GROUPS = {"СМО": None, "Канал": "канал", "Накопитель": "накопитель", "Сток": "сток"}
CHOOSERS = {"Канал": "Показатели канала", "Накопитель": "Показатели накопителя",
            "Сток": "Показатели стока"}


def report_sections(text):
    """smo-run's report as {section: {caption: value}}."""
    sections = {}
    current = None
    for line in text.splitlines():
        if line.startswith("\t") and current is not None:
            caption, value = line.strip().rsplit(":\t", 1)
            current[caption] = value
        elif line.strip():
            current = sections.setdefault(line.strip(), {})
    return sections


def report_caption(caption):
    # The window's boxes shorten some captions and quote "нулевых"; the report does neither.
    caption = caption.replace('"', "")
    return caption.replace("Максим. ", "Максимальное ").replace("Миним. ", "Минимальное ")


def shown_indicators(d, window):
    """{(group, object, caption): text} of the indicators page's value boxes."""
    objects = {}
    for combo in find_all(window, role=role("COMBO_BOX")):
        for group, chooser in CHOOSERS.items():
            if chooser in robot.labelled_by(combo):
                objects[group] = combo.name
    values = {}
    for node in find_all(window, role=role("TEXT")):
        group, _, caption = node.name.partition(": ")
        if group in GROUPS and caption:
            values[(group, objects.get(group), caption)] = text_of(node)
    return values


def compare_indicators(shown, report):
    sections = report_sections(report)
    compared = 0
    for (group, obj, caption), text in sorted(shown.items()):
        kind = GROUPS[group]
        section = "Общесистемные показатели." if kind is None else f"{obj} ({kind})"
        expected = sections.get(section, {}).get(report_caption(caption))
        if expected is None:
            continue  # shares and counts the report does not print
        if text != expected:
            raise Failure(f"{section} / {caption}: окно показывает «{text}», smo-run — «{expected}»")
        compared += 1
    if compared < 18:
        raise Failure(f"сравнено только {compared} показателей: {shown}")
    return compared


def open_experiment(d):
    main = d.window(starts=MAIN_TITLE)
    d.press(find(main, name="Управление экспериментом", role=role("PUSH_BUTTON")))
    return d.window("Управление экспериментом")


def page(d, window, title, shows):
    """Clicks a page's tab; waits for a control by the name `shows` on it."""
    d.click(find(window, name=title, role=role("PAGE_TAB")))
    return find(window, name=shows)


def run_and_wait(d, window, runs_long=False):
    """Presses the run button; answers the notices that follow; their texts."""
    run = find(window, name="Выполнить эксперимент", role=role("PUSH_BUTTON"))
    d.press(run)
    if runs_long:
        return []
    # Input is held off during the run; the button takes clicks again after it.
    wait_for("конец прогона", lambda: robot.enabled(run), timeout=30)
    return d.close_message_boxes()


def run_and_read(d, path):
    """Opens the experiment window, runs, and reads the indicators."""
    window = open_experiment(d)
    run_and_wait(d, window)
    shown = wait_for("показатели после прогона",
                     lambda: (lambda v: v if any(v.values()) else None)(
                         shown_indicators(d, window)))
    return window, shown


def choose(d, combo, entry):
    """Opens a drop-down list and clicks one of its entries."""
    d.click(combo)
    item = find(combo, name=entry, role=role("LIST_ITEM"), into_grids=True)
    d.click(item)
    wait_for(f"в списке выбрано «{entry}»", lambda: combo.name == entry)


def set_law(d, kind, parameter):
    law = d.window("Закон распределения")
    choose(d, find(law, role=role("COMBO_BOX")), kind)
    fields = find_all(law, role=role("TEXT"))
    d.fill(fields[0], parameter)
    d.press(find(law, name="OK", role=role("PUSH_BUTTON")))
    wait_for("окно закона закрылось", lambda: not robot.showing(law))


def object_dialog(d, name):
    """The properties dialog of an object: its caption tells the kind, its name field the object."""
    def look():
        for w in d.windows():
            if w is not None and robot.showing(w) and not w.name.startswith(MAIN_TITLE):
                fields = find_all(w, name="Наименование", role=role("TEXT"))
                if fields and text_of(fields[0]) == name:
                    return w
        return None
    return wait_for(f"окно свойств «{name}»", look)


def scheme(d):
    return find(d.window(starts=MAIN_TITLE), name="Схема модели")


def scheme_object(d, name):
    return find(scheme(d), name=name, role=role("IMAGE"))


def save_as(d, path):
    """Ctrl+S on an unnamed model: the file dialog takes the typed path."""
    d.key("ctrl+s")
    dialog = d.window(starts="Сохранить")
    d.key("ctrl+a")
    d.type(path)
    d.key("Return")
    wait_for("файл сохранён", lambda: os.path.exists(path) and not robot.showing(dialog))


def docs_shot(d, window, name):
    """With SMO_E2E_DOCS=FOLDER the scenarios that show the experiment window leave their
    pictures there."""
    folder = os.environ.get("SMO_E2E_DOCS")
    if folder:
        d.window_shot(window, os.path.join(folder, name))


# -- the scenarios -----------------------------------------------------------------------------

def indicators_of_example(d):
    """An example opened from the command line shows after a run what smo-run prints."""
    path = example("mm1.qsf")
    d.start(program(), path)
    d.window(MAIN_TITLE + " - [mm1.qsf]")
    _, shown = run_and_read(d, path)
    compare_indicators(shown, smo_run(path))


def build_mm1(d):
    """M/M/1 drawn with the tool buttons and the mouse, saved, and run after a new start."""
    d.start(program())
    main = d.window(MAIN_TITLE)
    drawing = scheme(d)
    box = drawing.queryComponent().getExtents(robot.pyatspi.DESKTOP_COORDS)
    # The fresh model has Генератор1 and "Сток отказов" at the left; the rest goes in a row.
    for tool, dx, name in (("Накопитель", 200, "Накопитель1"), ("Канал", 330, "Канал1"),
                           ("Сток", 460, "Сток1")):
        d.press(find(main, name=tool, role=role("CHECK_BOX")))
        d.click(drawing, at=(box.x + dx, box.y + 40))
        scheme_object(d, name)
    d.press(find(main, name="Установка связи", role=role("CHECK_BOX")))
    for source, receiver in (("Генератор1", "Накопитель1"), ("Накопитель1", "Канал1"),
                             ("Канал1", "Сток1")):
        d.click(scheme_object(d, source))
        d.click(scheme_object(d, receiver))
        wait_for(f"связь {source} → {receiver}",
                 lambda: receiver in scheme_object(d, source).description)
    d.press(find(main, name="Указатель", role=role("CHECK_BOX")))

    d.double_click(scheme_object(d, "Генератор1"))
    dialog = object_dialog(d, "Генератор1")
    d.press(find(dialog, name="Изменить: Закон распределения интервалов",
                 role=role("PUSH_BUTTON")))
    set_law(d, "Показательный", "0.8")
    d.press(find(dialog, name="OK", role=role("PUSH_BUTTON")))
    wait_for("окно объекта закрылось", lambda: not robot.showing(dialog))

    d.double_click(scheme_object(d, "Канал1"))
    dialog = object_dialog(d, "Канал1")
    grid = find(dialog, name="Допустимые типы заявок", role=role("TABLE"))
    cell = grid.queryTable().getAccessibleAt(0, 1)
    d.double_click(cell)
    set_law(d, "Показательный", "1")
    d.press(find(dialog, name="OK", role=role("PUSH_BUTTON")))
    wait_for("окно объекта закрылось", lambda: not robot.showing(dialog))

    path = os.path.join(d.temp, "built.qsf")
    save_as(d, path)
    d.window(MAIN_TITLE + " - [built.qsf]")
    d.click(find(main, name="Файл", role=role("MENU_ITEM")))
    d.click(find(main, name="Выход", role=role("MENU_ITEM")))
    box, text = d.message_box()
    assert text == "Сохранить текущую модель?", text
    d.press(find(box, name="Нет", role=role("PUSH_BUTTON")))
    d.wait_exit()

    d.start(program(), path)
    d.window(MAIN_TITLE + " - [built.qsf]")
    _, shown = run_and_read(d, path)
    compare_indicators(shown, smo_run(path))
    if shown[("Канал", "Канал1", "Число поступивших заявок")] in ("", "0"):
        raise Failure("в канал не поступило ни одной заявки")


def damaged_file(d):
    """A damaged file is refused with the file message, and the model shown stays."""
    damaged = os.path.join(d.temp, "damaged.qsf")
    with open(example("mm1.qsf"), "rb") as whole:
        data = whole.read()
    with open(damaged, "wb") as part:
        part.write(data[: len(data) * 2 // 3])
    d.start(program(), example("mm1.qsf"))
    main = d.window(MAIN_TITLE + " - [mm1.qsf]")
    d.key("ctrl+o")
    dialog = d.window(starts="Открыть")
    d.key("ctrl+a")
    d.type(damaged)
    d.key("Return")
    wait_for("окно файла закрылось", lambda: not robot.showing(dialog))
    box, text = d.message_box()
    assert text == "Сохранить текущую модель?", text
    d.press(find(box, name="Нет", role=role("PUSH_BUTTON")))
    box, text = d.message_box()
    expected = f"Ошибка при чтении файла \"{damaged}\"."
    if text != expected:
        raise Failure(f"сообщение «{text}», ожидалось «{expected}»")
    if box.name != "Ошибка":
        raise Failure(f"заголовок сообщения «{box.name}»")
    d.press(find(box, name="OK", role=role("PUSH_BUTTON")))
    # The model of mm1.qsf is still there: its title, its tree and its scheme.
    d.window(MAIN_TITLE + " - [mm1.qsf]")
    tree = find(main, name="Дерево объектов", role=role("TREE"))
    names = {c.name for c in robot.descendants(tree, into_grids=True)}
    for name in ("Поток", "Очередь", "Прибор", "Выход"):
        if name not in names:
            raise Failure(f"в дереве нет «{name}»: {sorted(names)}")
    shown = {c.name for c in robot.children(scheme(d))}
    if shown != {"Поток", "Очередь", "Прибор", "Выход", "Сток отказов"}:
        raise Failure(f"на схеме {sorted(shown)}")


def factor_experiment(d):
    """A one-factor experiment's table equals smo-run --factor."""
    path = example("factor_devices.qsf")
    d.start(program(), path)
    window = open_experiment(d)
    responses = page(d, window, "Зависимости", "Отклики")
    items = [c for c in robot.children(responses) if c.getRole() == role("LIST_ITEM")]
    if len(items) < 2:
        raise Failure(f"откликов в списке: {len(items)}")
    # The first two responses, chosen as with the mouse: a click, then a Ctrl+click.
    d.click(items[0])
    d.xdotool("keydown", "ctrl")
    d.click(items[1])
    d.xdotool("keyup", "ctrl")
    chosen = [items[0].name, items[1].name]
    run_and_wait(d, window)
    docs_shot(d, window, "experiment-window.png")
    d.press(find(window, name="Показать таблицу", role=role("PUSH_BUTTON")))
    table_window = d.window("Таблица зависимостей")
    cells = robot.table_cells(find(table_window, role=role("TABLE")))
    header = robot.table_row_headers(find(table_window, role=role("TABLE")))
    rows = {h: row for h, row in zip(header, cells)}
    csv = [line.split(",") for line in smo_run(path, "--factor").strip().splitlines()]
    columns = csv[0]
    levels = [r[0] for r in csv[1:]]
    factor = [h for h in header if h not in chosen]
    if len(factor) != 1 or rows[factor[0]] != levels:
        raise Failure(f"строка фактора {rows}, ожидались уровни {levels}")
    for name in chosen:
        column = columns.index(name)
        expected = [float(r[column]) for r in csv[1:]]
        shown = [float(t.replace(",", ".")) for t in rows[name]]
        for s, e in zip(shown, expected):
            # The window writes three significant digits.
            if abs(s - e) > 0.5001 * 10 ** (int(f"{e:e}".split("e")[1]) - 2):
                raise Failure(f"{name}: окно {rows[name]}, smo-run {expected}")


def theory_table(d):
    """"Сравнить с теорией…" after a run shows the values of smo-run --theory."""
    path = example("mm1.qsf")
    d.start(program(), path)
    window, _ = run_and_read(d, path)
    d.press(find(window, name="Закрыть", role=role("PUSH_BUTTON")))
    wait_for("окно эксперимента закрылось", lambda: not robot.showing(window))
    main = d.window(MAIN_TITLE + " - [mm1.qsf]")
    d.click(find(main, name="Модель", role=role("MENU_ITEM")))
    d.click(find(main, name="Сравнить с теорией…", role=role("MENU_ITEM")))
    theory = d.window("Сравнение с теорией")
    shown = robot.table_cells(find(theory, name="Сравнение с теорией", role=role("TABLE")))
    # smo-run's table: each block's heading line gives where its columns start.
    expected = []
    heads = ("Объект", "Показатель", "Моделирование", "Теория", "Отклонение")
    starts = None
    for line in smo_run(path, "--theory").splitlines():
        if line.strip().startswith(heads[0]):
            starts = [line.index(h) for h in heads] + [None]
        elif starts and line.startswith("  "):
            cells = [line[a:b].strip() for a, b in zip(starts, starts[1:])]
            cells[4] = cells[4].removesuffix(" %")
            expected.append(cells)
        else:
            starts = None
    rows = [r for r in shown if r[1]]  # the block titles span the row and leave its cells empty
    if rows != expected:
        raise Failure(f"окно: {rows}\nsmo-run --theory: {expected}")


def interrupted_run(d):
    """A long run shows the progress window; "Прервать" stops it and the stop line tells where."""
    limit = 300000000
    d.start(program(), example("mm1.qsf"))
    window = open_experiment(d)
    page(d, window, " Планирование эксперимента", "Определить по методу доверительных интервалов")
    d.click(find(window, name="Число поступивших заявок", role=role("RADIO_BUTTON")))
    d.fill(find(window, name="Число поступивших заявок", role=role("TEXT")), str(limit))
    page(d, window, "Показатели", "Канал: Число поступивших заявок")
    run_and_wait(d, window, runs_long=True)
    progress = d.window("Выполнение эксперимента", timeout=15)
    if os.environ.get("SMO_E2E_DOCS"):
        # The picture shows the bar on its way and the time that has passed.
        find(progress, starts="Прошло", role=role("LABEL"))
        time.sleep(2)
    # The experiment window's crop holds the progress window above it.
    docs_shot(d, window, "run-progress.png")
    d.press(find(progress, name="Прервать", role=role("PUSH_BUTTON")))
    wait_for("окно хода прогона закрылось", lambda: not robot.showing(progress), timeout=15)
    d.close_message_boxes()
    line = find(window, starts="Прогон прерван", role=role("LABEL")).name
    found = re.fullmatch(r"Прогон прерван на модельном времени \S+ после (\d+) поступивших "
                         r"заявок\.", line)
    if not found or not 0 < int(found.group(1)) < limit:
        raise Failure(f"строка остановки «{line}»")
    shown = shown_indicators(d, window)
    if shown[("СМО", None, "Число поступивших заявок")] != found.group(1):
        raise Failure(f"поступило {shown[('СМО', None, 'Число поступивших заявок')]}, "
                      f"строка остановки: {line}")


# -- independent replications --------------------------------------------------------------------

def summary_sections(text):
    """smo-run's summary of replications as {section: {caption: "mean ± half-width"}}."""
    return {section: {caption: value.split("\t")[0] for caption, value in lines.items()}
            for section, lines in report_sections(text.split("\n\n", 1)[1]).items()}


def set_replications(d, window, count, chart=None):
    """The page "Статистическая обработка": the number of replications and the charted indicator."""
    page(d, window, "Статистическая обработка", "Требуемая точность")
    d.fill(find(window, name="Число прогонов", role=role("TEXT")), str(count))
    d.key("Tab")
    if chart:
        # A list says its chosen entry: at first the model's mean number in the system.
        choose(d, find(window, name="Среднее число заявок в системе (СМО)",
                       role=role("COMBO_BOX")), chart)


def replications_of_example(d):
    """8 replications of M/M/1 show in every value box what smo-run --replications 8 prints."""
    path = example("mm1.qsf")
    d.start(program(), path)
    window = open_experiment(d)
    set_replications(d, window, 8, chart="Среднее время ожидания (Очередь)")
    precision = find(window, name="Требуемая точность", role=role("CHECK_BOX"))
    d.press(precision)
    targets = find(window, name="Показатели, для которых задана точность", role=role("LIST"))
    wanted = "Среднее время ожидания (Очередь)"
    for item in robot.children(targets):
        if item.name == wanted:
            d.click(item, at=(lambda b: (b.x + 8, b.y + b.height // 2))(
                item.queryComponent().getExtents(robot.pyatspi.DESKTOP_COORDS)))
            break
    docs_shot(d, window, "replications-planning.png")
    # Back to no precision: the numbers are then those of --replications 8 alone.
    d.press(precision)
    page(d, window, "Показатели", "Канал: Число поступивших заявок")
    run_and_wait(d, window)
    shown = wait_for("средние после прогонов",
                     lambda: (lambda v: v if any(" ± " in t for t in v.values()) else None)(
                         shown_indicators(d, window)))
    expected = summary_sections(smo_run(path, "--replications", "8"))
    compared = 0
    for (group, obj, caption), text in sorted(shown.items()):
        kind = GROUPS[group]
        section = "Общесистемные показатели." if kind is None else f"{obj} ({kind})"
        value = expected.get(section, {}).get(report_caption(caption))
        if value is None:
            continue
        if text != value:
            raise Failure(f"{section} / {caption}: окно «{text}», smo-run «{value}»")
        compared += 1
    if compared < 18:
        raise Failure(f"сравнено только {compared} показателей: {shown}")
    line = find(window, starts="Средние по 8 прогонам", role=role("LABEL")).name
    if "гистограммы — первого прогона" not in line:
        raise Failure(f"строка под страницами: «{line}»")
    docs_shot(d, window, "replications-indicators.png")


def replications_interrupted(d):
    """A long study shows its progress and the chart; "Прервать" keeps the completed ones."""
    path = example("mm1.qsf")
    d.start(program(), path)
    window = open_experiment(d)
    page(d, window, " Планирование эксперимента", "Определить по методу доверительных интервалов")
    d.fill(find(window, name="Число поступивших заявок", role=role("TEXT")), "4000000")
    set_replications(d, window, 32)
    page(d, window, "Показатели", "Канал: Число поступивших заявок")
    run_and_wait(d, window, runs_long=True)
    progress = d.window("Выполнение эксперимента", timeout=15)

    def far_enough():
        for label in find_all(progress, role=role("LABEL")):
            found = re.fullmatch(r"Прогон (\d+) из 32", label.name)
            if found and int(found.group(1)) >= 8:
                return int(found.group(1))
        return None
    wait_for("восемь законченных прогонов", far_enough, timeout=60)
    find(progress, starts="Осталось: около", role=role("LABEL"))
    docs_shot(d, progress, "replications-progress.png")
    d.press(find(progress, name="Прервать", role=role("PUSH_BUTTON")))
    wait_for("окно хода прогона закрылось", lambda: not robot.showing(progress), timeout=30)
    d.close_message_boxes()
    line = find(window, starts="Прогоны прерваны", role=role("LABEL")).name
    found = re.match(r"Прогоны прерваны: закончено (\d+) из 32, показатели — средние по \1 ", line)
    if not found or not 7 <= int(found.group(1)) < 48:
        raise Failure(f"строка остановки «{line}»")
    shown = shown_indicators(d, window)
    if " ± " not in shown[("СМО", None, "Среднее число заявок в системе")]:
        raise Failure(f"нет интервала: {shown}")


def replications_factor(d):
    """A factor experiment of 4 replications: bands on the chart, mean ± half-width in the table,
    the numbers of smo-run --factor --replications 4."""
    path = example("factor_devices.qsf")
    d.start(program(), path)
    window = open_experiment(d)
    set_replications(d, window, 4)
    responses = page(d, window, "Зависимости", "Отклики")
    items = [c for c in robot.children(responses) if c.getRole() == role("LIST_ITEM")]
    d.click(items[0])
    d.xdotool("keydown", "ctrl")
    d.click(items[1])
    d.xdotool("keyup", "ctrl")
    chosen = [items[0].name, items[1].name]
    run_and_wait(d, window)
    find(window, starts="Отклики — средние по 4 прогонам", role=role("LABEL"))
    docs_shot(d, window, "replications-factor.png")
    d.press(find(window, name="Показать таблицу", role=role("PUSH_BUTTON")))
    table_window = d.window("Таблица зависимостей")
    cells = robot.table_cells(find(table_window, role=role("TABLE")))
    header = robot.table_row_headers(find(table_window, role=role("TABLE")))
    rows = {h: row for h, row in zip(header, cells)}
    csv = [line.split(",")
           for line in smo_run(path, "--factor", "--replications", "4").strip().splitlines()]
    columns = [c.strip('"') for c in csv[0]]
    for name in chosen:
        mean = columns.index(name + ": среднее")
        for level, text in enumerate(rows[name]):
            shown_mean, shown_half = (float(t.replace(",", ".")) for t in text.split(" ± "))
            for s, e in ((shown_mean, float(csv[level + 1][mean])),
                         (shown_half, float(csv[level + 1][mean + 1]))):
                # The window writes three significant digits.
                if e != 0 and abs(s - e) > 0.5001 * 10 ** (int(f"{e:e}".split("e")[1]) - 2):
                    raise Failure(f"{name}: окно {rows[name]}, smo-run {csv}")


def replications_options(d):
    """Philox, double time and the automatic warm-up chosen on the page of statistical processing:
    the line under the pages tells the warm-up found, and every value box shows what smo-run
    prints with --generator philox --double-time --warmup auto."""
    path = example("tandem.qsf")
    d.start(program(), path)
    window = open_experiment(d)
    page(d, window, " Планирование эксперимента", "Определить по методу доверительных интервалов")
    d.click(find(window, name="Число поступивших заявок", role=role("RADIO_BUTTON")))
    d.fill(find(window, name="Число поступивших заявок", role=role("TEXT")), "20000")
    d.key("Tab")
    set_replications(d, window, 4)
    choose(d, find(window, name="собственный датчик программы", role=role("COMBO_BOX")),
           "Philox")
    d.press(find(window, name="Время и суммы в двойной точности", role=role("CHECK_BOX")))
    d.click(find(window, name="Автоматически, по методу MSER-5", role=role("RADIO_BUTTON")))
    page(d, window, "Показатели", "Канал: Число поступивших заявок")
    run_and_wait(d, window)
    line = find(window, starts="Разгон по методу MSER-5", role=role("LABEL")).name
    if "Средние по 4 прогонам" not in line:
        raise Failure(f"строка под страницами: «{line}»")
    shown = wait_for("средние после прогонов",
                     lambda: (lambda v: v if any(" ± " in t for t in v.values()) else None)(
                         shown_indicators(d, window)))
    expected = summary_sections(smo_run(path, "--arrivals", "20000", "--replications", "4",
                                        "--generator", "philox", "--double-time",
                                        "--warmup", "auto"))
    compared = 0
    for (group, obj, caption), text in sorted(shown.items()):
        kind = GROUPS[group]
        section = "Общесистемные показатели." if kind is None else f"{obj} ({kind})"
        value = expected.get(section, {}).get(report_caption(caption))
        if value is None:
            continue
        if text != value:
            raise Failure(f"{section} / {caption}: окно «{text}», smo-run «{value}»")
        compared += 1
    if compared < 18:
        raise Failure(f"сравнено только {compared} показателей: {shown}")


# Each scenario with its bound on time, in seconds.
SCENARIOS = {
    "indicators": (indicators_of_example, 60),
    "build_mm1": (build_mm1, 90),
    "damaged_file": (damaged_file, 60),
    "factor": (factor_experiment, 60),
    "theory": (theory_table, 60),
    "interrupt": (interrupted_run, 60),
    "replications": (replications_of_example, 90),
    "replications_interrupt": (replications_interrupted, 120),
    "replications_factor": (replications_factor, 90),
    "replications_options": (replications_options, 90),
}

if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[2])
    SOURCE = os.path.abspath(sys.argv[3])
    sys.exit(robot.run(SCENARIOS, sys.argv))
