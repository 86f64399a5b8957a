-- The project store of quorvex. One statement per paragraph; blank lines separate them.
-- Columns a row never received read as 0, false or the empty text.

CREATE TABLE "cards" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "card" TEXT NOT NULL DEFAULT '',
  "width" INTEGER NOT NULL DEFAULT 0,
  "height" INTEGER NOT NULL DEFAULT 0,
  "oe" INTEGER NOT NULL DEFAULT 0,
  "color" INTEGER NOT NULL DEFAULT 0,
  "showtime" INTEGER NOT NULL DEFAULT 0,
  "waittime" INTEGER NOT NULL DEFAULT 0,
  "addr" INTEGER NOT NULL DEFAULT 0,
  "turnover" INTEGER NOT NULL DEFAULT 0,
  "use138" INTEGER NOT NULL DEFAULT 0,
  "ctype" INTEGER NOT NULL DEFAULT 0,
  "scanmode" INTEGER NOT NULL DEFAULT 0,
  "mirror" INTEGER NOT NULL DEFAULT 0,
  "dspeed" INTEGER NOT NULL DEFAULT 0,
  "dtime" INTEGER NOT NULL DEFAULT 0,
  "lspeed" INTEGER NOT NULL DEFAULT 0,
  "bdspeed1" INTEGER NOT NULL DEFAULT 0,
  "bdspeed2" INTEGER NOT NULL DEFAULT 0,
  "关机模式" INTEGER NOT NULL DEFAULT 0,
  "第一组使能" INTEGER NOT NULL DEFAULT 0,
  "第一组开机" TEXT NOT NULL DEFAULT '',
  "第一组关机" TEXT NOT NULL DEFAULT '',
  "第二组使能" INTEGER NOT NULL DEFAULT 0,
  "第二组开机" TEXT NOT NULL DEFAULT '',
  "第二组关机" TEXT NOT NULL DEFAULT ''
);

CREATE TABLE "items" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "name" TEXT NOT NULL DEFAULT '',
  "card" INTEGER NOT NULL DEFAULT 0,
  "item" INTEGER NOT NULL DEFAULT 0,
  "frame" INTEGER NOT NULL DEFAULT 0,
  "type" INTEGER NOT NULL DEFAULT 0,
  "filetype" INTEGER NOT NULL DEFAULT 0,
  "color" INTEGER NOT NULL DEFAULT 0,
  "dmode" INTEGER NOT NULL DEFAULT 0,
  "fmode" INTEGER NOT NULL DEFAULT 0,
  "smode" INTEGER NOT NULL DEFAULT 0,
  "边框" INTEGER NOT NULL DEFAULT 0,
  "两边装饰" INTEGER NOT NULL DEFAULT 0,
  "字体" INTEGER NOT NULL DEFAULT 0,
  "pagestop" INTEGER NOT NULL DEFAULT 0,
  "speed" INTEGER NOT NULL DEFAULT 0,
  "laststop" INTEGER NOT NULL DEFAULT 0,
  "repeat" INTEGER NOT NULL DEFAULT 0,
  "content" BLOB NOT NULL DEFAULT x'',
  "左边距" INTEGER NOT NULL DEFAULT 0,
  "右边距" INTEGER NOT NULL DEFAULT 0,
  "上边距" INTEGER NOT NULL DEFAULT 0,
  "下边距" INTEGER NOT NULL DEFAULT 0,
  "上下对齐" INTEGER NOT NULL DEFAULT 0,
  "域值" INTEGER NOT NULL DEFAULT 0,
  "单行处理" INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX "items_by_card" ON "items" ("card", "item");

CREATE TABLE "gp" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "cardno" INTEGER NOT NULL DEFAULT 0,
  "name" TEXT NOT NULL DEFAULT ''
);

CREATE TABLE "方式" (
  "属性" TEXT NOT NULL,
  "排序" INTEGER NOT NULL,
  "序号" TEXT NOT NULL,
  "简体" TEXT NOT NULL DEFAULT '',
  "繁体" TEXT NOT NULL DEFAULT '',
  "英文" TEXT NOT NULL DEFAULT ''
);

-- "值" has no declared type on purpose: the language is a number, the access code is text
-- whose exact characters matter (an INTEGER column would turn "0574" into 574).
CREATE TABLE "设置" (
  "名称" TEXT NOT NULL PRIMARY KEY,
  "值"
);

-- "设备" names the port where the system has no COM numbers (/dev/ttyUSB0, tcp://host:port,
-- the virtual card); "端口" keeps the COM index.
CREATE TABLE "通信" (
  "端口" INTEGER NOT NULL DEFAULT 0,
  "速率" INTEGER NOT NULL DEFAULT 54,
  "设备" TEXT NOT NULL DEFAULT ''
);

CREATE TABLE "语言" (
  "ID" INTEGER NOT NULL,
  "窗口" TEXT NOT NULL,
  "简体" TEXT NOT NULL DEFAULT '',
  "繁体" TEXT NOT NULL DEFAULT '',
  "英文" TEXT NOT NULL DEFAULT '',
  PRIMARY KEY ("窗口", "ID")
);

CREATE TABLE "meta" (
  "key" TEXT NOT NULL PRIMARY KEY,
  "value" TEXT NOT NULL
);
