<?php
// The report window's set and the demo templates: a folder "Заказы" with an order list (the orders handed to
// the report in SELECT_ITEMS, each with its goods lines and total) and an order form (the order order_id
// with the lines of version version_id). The managers' group may run both and edit the templates, the
// reader's group reads them; the administrators have access to every report.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = demo_group_of($db, 'менеджер');
$editors = array_values(array_filter([$managers]));
$readers = array_values(array_unique(array_filter([$managers, demo_group_of($db, 'reader')])));

$folder = 'Наборы таблиц';
$report = [['report', 'REPORT'], ['report_right', 'REPORT_RIGHT']];
define_set($db, $folder, 'GET_REPORT', 'Отчёты: просмотр', array_merge($report, [
    ['user_group', 'CUT_USER_GROUP', 'SELECT id, name, pos FROM user_group'],
    ['user_shop', 'CUT_USER_SHOP', 'SELECT id, group_id, name FROM user_shop'],
    ['report_access', 'V_REPORT_ACCESS'],
]), $readers, english: 'Reports: view');
define_set($db, $folder, 'PUT_REPORT', 'Отчёты', $report, $editors, english: 'Reports');

// A template as the program stores it: Base64, 76 characters a line, CR LF between lines.
$stored = fn(string $template): string => implode("\r\n", str_split(base64_encode($template), 76));

$orderList = <<<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<report format="kshop-report" version="1">
 <variable name="title">'Список заказов'</variable>
 <dataset name="Orders">SELECT O.ID, O.CODE, O.DATE_TIME, S.CODE_SHOP, S.NAME, S.OUT_PRICE, S.HOW_COUNT,
  S.OUT_PRICE * S.HOW_COUNT AS LINE_SUM
FROM SELECT_ITEMS I
JOIN ORDERS O ON O.ID = I.ID
LEFT JOIN ORDER_STORE S ON S.VERSION_ID = O.VERSION_ID
ORDER BY O.DATE_TIME DESC, O.ID, S.POS, S.ID</dataset>
 <band kind="PageHeader" name="Head" height="16">
  <text name="Title" left="0" top="0" width="130" height="8" size="14" bold="1">[title]</text>
  <text name="Made" left="130" top="0" width="60" height="8" align="right" format="date" mask="dd.mm.yyyy hh:nn">[NOW]</text>
  <text name="HCode" left="0" top="10" width="30" height="5" size="8" bold="1" frame="bottom">Артикул</text>
  <text name="HName" left="30" top="10" width="100" height="5" size="8" bold="1" frame="bottom">Товар</text>
  <text name="HPrice" left="130" top="10" width="20" height="5" size="8" bold="1" align="right" frame="bottom">Цена</text>
  <text name="HCount" left="150" top="10" width="15" height="5" size="8" bold="1" align="right" frame="bottom">Кол.</text>
  <text name="HSum" left="165" top="10" width="25" height="5" size="8" bold="1" align="right" frame="bottom">Сумма</text>
 </band>
 <band kind="GroupHeader" name="OrderHead" height="8" condition="Orders.ID" outline="'Заказ ' + Orders.CODE">
  <text name="Order" left="0" top="1" width="190" height="6" bold="1" fill="#e8eef6" format="date" mask="dd.mm.yyyy">Заказ № [Orders.CODE] от [Orders.DATE_TIME]</text>
 </band>
 <band kind="Data" name="Line" dataset="Orders" height="5">
  <text name="Code" left="0" top="0" width="30" height="5" size="9">[Orders.CODE_SHOP]</text>
  <text name="Name" left="30" top="0" width="100" height="5" size="9">[Orders.NAME]</text>
  <text name="Price" left="130" top="0" width="20" height="5" size="9" align="right" format="number" mask="#,##0.00">[Orders.OUT_PRICE]</text>
  <text name="Count" left="150" top="0" width="15" height="5" size="9" align="right">[Orders.HOW_COUNT]</text>
  <text name="Sum" left="165" top="0" width="25" height="5" size="9" align="right" format="number" mask="#,##0.00">[Orders.LINE_SUM]</text>
 </band>
 <band kind="GroupFooter" name="OrderFoot" height="8">
  <text name="OrderSum" left="90" top="1" width="100" height="5" bold="1" align="right" frame="top" format="number" mask="#,##0.00">Итого по заказу: [SUM(Orders.LINE_SUM)]</text>
 </band>
 <band kind="Summary" name="Total" height="10">
  <text name="AllSum" left="90" top="2" width="100" height="6" size="11" bold="1" align="right" format="number" mask="#,##0.00">Всего: [SUM(Orders.LINE_SUM)]</text>
 </band>
 <band kind="PageFooter" name="Foot" height="8">
  <text name="Soft" left="0" top="2" width="120" height="5" size="8" color="#606060">[soft_version]</text>
  <text name="Page" left="120" top="2" width="70" height="5" size="8" align="right">Страница [PAGE]</text>
 </band>
</report>
XML;

$orderForm = <<<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<report format="kshop-report" version="1">
 <variable name="order_id">0</variable>
 <variable name="version_id">0</variable>
 <variable name="client_id">0</variable>
 <dataset name="Order">SELECT O.ID, O.CODE, O.DATE_TIME, V.TOTAL_SUM
FROM ORDERS O LEFT JOIN ORDER_VERSION V ON V.ID = :version_id
WHERE O.ID = :order_id</dataset>
 <dataset name="Lines">SELECT S.CODE_SHOP, S.NAME, S.MEAS, S.OUT_PRICE, S.HOW_COUNT, S.OUT_PRICE * S.HOW_COUNT AS LINE_SUM
FROM ORDER_STORE S WHERE S.VERSION_ID = :version_id
ORDER BY S.POS, S.ID</dataset>
 <band kind="Title" name="Head" height="30">
  <text name="Title" left="0" top="0" width="190" height="10" size="16" bold="1" align="center">Заказ № [Order.CODE]</text>
  <text name="Date" left="0" top="11" width="190" height="6" align="center" format="date" mask="dd.mm.yyyy hh:nn">от [Order.DATE_TIME]</text>
  <text name="Client" left="0" top="19" width="190" height="6">Покупатель: [client_id]</text>
 </band>
 <band kind="PageHeader" name="Columns" height="7">
  <text name="HCode" left="0" top="1" width="30" height="5" size="8" bold="1" frame="all">Артикул</text>
  <text name="HName" left="30" top="1" width="85" height="5" size="8" bold="1" frame="all">Товар</text>
  <text name="HMeas" left="115" top="1" width="15" height="5" size="8" bold="1" frame="all">Ед.</text>
  <text name="HPrice" left="130" top="1" width="20" height="5" size="8" bold="1" align="right" frame="all">Цена</text>
  <text name="HCount" left="150" top="1" width="15" height="5" size="8" bold="1" align="right" frame="all">Кол.</text>
  <text name="HSum" left="165" top="1" width="25" height="5" size="8" bold="1" align="right" frame="all">Сумма</text>
 </band>
 <band kind="Data" name="Line" dataset="Lines" height="5">
  <text name="Code" left="0" top="0" width="30" height="5" size="9" frame="all">[CODE_SHOP]</text>
  <text name="Name" left="30" top="0" width="85" height="5" size="9" frame="all">[NAME]</text>
  <text name="Meas" left="115" top="0" width="15" height="5" size="9" frame="all">[MEAS]</text>
  <text name="Price" left="130" top="0" width="20" height="5" size="9" align="right" frame="all" format="number" mask="#,##0.00">[OUT_PRICE]</text>
  <text name="Count" left="150" top="0" width="15" height="5" size="9" align="right" frame="all">[HOW_COUNT]</text>
  <text name="Sum" left="165" top="0" width="25" height="5" size="9" align="right" frame="all" format="number" mask="#,##0.00">[LINE_SUM]</text>
 </band>
 <band kind="Summary" name="Total" height="16">
  <text name="LinesSum" left="90" top="2" width="100" height="6" bold="1" align="right" format="number" mask="#,##0.00">Итого: [SUM(Lines.LINE_SUM)]</text>
  <text name="OrderSum" left="90" top="9" width="100" height="6" align="right" format="number" mask="#,##0.00">К оплате с учётом доставки: [Order.TOTAL_SUM]</text>
 </band>
 <band kind="PageFooter" name="Foot" height="8">
  <text name="Soft" left="0" top="2" width="120" height="5" size="8" color="#606060">[soft_version]</text>
  <text name="Page" left="120" top="2" width="70" height="5" size="8" align="right">Страница [PAGE]</text>
 </band>
</report>
XML;

// The price manager's goods list: the goods handed in SELECT_ITEMS in their order, under the topic chosen.
$priceList = <<<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<report format="kshop-report" version="1">
 <variable name="topic_id">0</variable>
 <dataset name="Topic">SELECT NAME FROM CUT_TOPIC WHERE ID = :topic_id</dataset>
 <dataset name="Goods">SELECT S.ID, S.CODE_SHOP, S.NAME, S.MEAS, S.PRICE, S.HOW
FROM SELECT_ITEMS I JOIN PRICE_STORE S ON S.ID = I.ID</dataset>
 <band kind="Title" name="Head" height="12">
  <text name="Title" left="0" top="0" width="190" height="8" size="14" bold="1">Прайс-лист: [Topic.NAME]</text>
 </band>
 <band kind="PageHeader" name="Columns" height="7">
  <text name="HCode" left="0" top="1" width="30" height="5" size="8" bold="1" frame="bottom">Артикул</text>
  <text name="HName" left="30" top="1" width="100" height="5" size="8" bold="1" frame="bottom">Товар</text>
  <text name="HMeas" left="130" top="1" width="15" height="5" size="8" bold="1" frame="bottom">Ед.</text>
  <text name="HPrice" left="145" top="1" width="25" height="5" size="8" bold="1" align="right" frame="bottom">Цена</text>
  <text name="HHow" left="170" top="1" width="20" height="5" size="8" bold="1" align="right" frame="bottom">Кол.</text>
 </band>
 <band kind="Data" name="Line" dataset="Goods" height="5">
  <text name="Code" left="0" top="0" width="30" height="5" size="9">[CODE_SHOP]</text>
  <text name="Name" left="30" top="0" width="100" height="5" size="9">[NAME]</text>
  <text name="Meas" left="130" top="0" width="15" height="5" size="9">[MEAS]</text>
  <text name="Price" left="145" top="0" width="25" height="5" size="9" align="right" format="number" mask="#,##0.00">[PRICE]</text>
  <text name="How" left="170" top="0" width="20" height="5" size="9" align="right">[HOW]</text>
 </band>
 <band kind="Summary" name="Total" height="8">
  <text name="Count" left="90" top="2" width="100" height="5" bold="1" align="right">Товаров: [COUNT(Goods.ID)]</text>
 </band>
 <band kind="PageFooter" name="Foot" height="8">
  <text name="Soft" left="0" top="2" width="120" height="5" size="8" color="#606060">[soft_version]</text>
  <text name="Page" left="120" top="2" width="70" height="5" size="8" align="right">Страница [PAGE]</text>
 </band>
</report>
XML;

// Demo rows, in a shop that has no reports yet.
if ((int)$db->query('SELECT COUNT(*) FROM report')->fetchColumn() === 0) {
    $insert = $db->prepare('INSERT INTO report (id, name, tindex, tlevel, absindex, folder, report_file)
                            VALUES (?, ?, ?, ?, ?, ?, ?)');
    $insert->execute([1, 'Заказы', 0, 0, 1, 1, null]);
    $insert->execute([2, 'Список заказов', 1, 1, 2, 0, $stored($orderList)]);
    $insert->execute([3, 'Бланк заказа', 1, 1, 3, 0, $stored($orderForm)]);
    $insert->execute([10, 'Товары', 0, 0, 10, 1, null]);
    $insert->execute([11, 'Прайс-лист', 10, 1, 11, 0, $stored($priceList)]);
    if ($managers !== null) {
        $right = $db->prepare('INSERT INTO report_right (id, report_id, group_id, user_id) VALUES (?, ?, ?, NULL)');
        $right->execute([1, 2, $managers]);
        $right->execute([2, 3, $managers]);
        $right->execute([3, 11, $managers]);
    }
    $db->exec('INSERT INTO report_access (id, group_id, user_id) VALUES (1, 1, NULL)');
}

// The order manager runs reports: its reference set brings the reports, their rights and the full access.
$relative = $db->prepare("SELECT id FROM operation WHERE command = 'GET_ORDER_RELATIVE' AND COALESCE(folder, 0) = 0");
$relative->execute();
$operation = $relative->fetchColumn();
if ($operation !== false) {
    $pos = $db->prepare('SELECT COALESCE(MAX(pos), 0) FROM oper_table WHERE oper_id = ?');
    $pos->execute([$operation]);
    $next = (int)$pos->fetchColumn();
    $table = $db->prepare('INSERT INTO oper_table (id, oper_id, server_table, local_table, fields_list, pos)
                           VALUES ((SELECT COALESCE(MAX(id), 0) + 1 FROM oper_table), ?, ?, ?, ?, ?)');
    $source = $db->prepare('INSERT OR REPLACE INTO oper_table_source (command, server_table, select_sql) VALUES (?, ?, ?)');
    foreach ([['report', 'CUT_REPORT', 'SELECT id, name, folder, report_file, tlevel, absindex FROM report'],
              ['report_right', 'CUT_REPORT_RIGHT', null],
              ['report_access', 'V_REPORT_ACCESS', null]] as [$server, $local, $select]) {
        $table->execute([$operation, $server, $local, 'id', ++$next]);
        if ($select !== null) {
            $source->execute(['GET_ORDER_RELATIVE', $server, $select]);
        }
    }
}
