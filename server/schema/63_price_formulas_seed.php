<?php
// Demo data of the price relations and the goods parameters' values: some of the demo goods of "Чай чёрный"
// (topic 4) and "Кофе" (topic 5) tie one price to another (relation types 1, 2 and 3) or derive their second
// and third prices by percent, and carry values of the parameters "Вес упаковки" (1) and "Страна" (2). Only
// goods that are still as the demo made them are touched (no relation, no percent of their own), and values
// are added only where the shop has none yet.

$goods = $db->prepare('UPDATE store SET relate_type = ?, relate_proc = ?, pprice = ?, rprice = ?, price = ?,
                              proc_price2 = ?, price2 = ?, price2_curr_id = ?, proc_price3 = ?, price3 = ?,
                              price3_curr_id = ?
                       WHERE id = ? AND COALESCE(relate_type, 0) = 0 AND COALESCE(relate_proc, 0) = 0
                         AND COALESCE(proc_price2, 0) = 0 AND COALESCE(proc_price3, 0) = 0');
// id => relation type, percent, purchase, retail, price, price 2 percent and amount, price 3 percent and
// amount; the amounts are what the relations give, so the goods read as consistent before any edit.
$relations = [
    14 => [1, 30, 182, null, 260, null, null, null, null],    // purchase = price less 30 %
    15 => [2, 35, 200, null, 270, null, null, null, null],    // price = purchase plus 35 %
    16 => [3, 12, 180, 250, 280, null, null, null, null],     // price = retail plus 12 %
    17 => [1, 30, 203, null, 290, 10, 319, -5, 275.5],        // and the second and third prices by percent
    18 => [0, 0, 210, null, 300, -10, 270, null, null],       // the second price alone
    21 => [2, 40, 10, null, 14, 15, 16.1, null, null],        // in dollars
];
foreach ($relations as $id => [$type, $proc, $pprice, $rprice, $price, $proc2, $price2, $proc3, $price3]) {
    $currency = $id >= 21 ? 2 : 1;
    $goods->execute([$type, $proc, $pprice, $rprice, $price, $proc2, $price2, $proc2 === null ? null : $currency,
                     $proc3, $price3, $proc3 === null ? null : $currency, $id]);
}

$params = (int)$db->query('SELECT COUNT(*) FROM param WHERE id IN (1, 2)')->fetchColumn();
$values = (int)$db->query('SELECT COUNT(*) FROM store_param')->fetchColumn();
if ($params === 2 && $values === 0) {
    $value = $db->prepare('INSERT INTO store_param (id, store_id, param_id, value_name, value_sum, value_curr_id, pos)
                           SELECT ?, ?, ?, ?, ?, ?, ? WHERE EXISTS (SELECT 1 FROM store WHERE id = ?)');
    $next = 1001;
    // goods => weight (name, grams), country
    foreach ([14 => ['100 г', 100, 'Индия'], 15 => ['100 г', 100, 'Шри-Ланка'], 16 => ['250 г', 250, 'Индия'],
              17 => ['250 г', 250, 'Кения'], 18 => ['500 г', 500, 'Шри-Ланка'],
              21 => ['1 кг', 1000, 'Бразилия'], 22 => ['1 кг', 1000, 'Колумбия'], 23 => ['250 г', 250, 'Эфиопия']]
             as $store => [$weight, $grams, $country]) {
        $value->execute([$next++, $store, 1, $weight, $grams, null, 1, $store]);
        $value->execute([$next++, $store, 2, $country, null, null, 2, $store]);
    }
}
