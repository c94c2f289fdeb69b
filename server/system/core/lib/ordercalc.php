<?php
// The order editor's server side (sc_order_manager.php): the version under edit computed as the shop
// computes it, and the search of the shop's buyers for the editor's buyer page.
require_once __DIR__ . '/orderversions.php';

// The answer's table elements: the body's table each comes from and the editor's scratch table it writes.
const CALC_ANSWER_TABLES = [
    'VERSION' => ['version', 'NEW_ORDER_VERSION'],
    'CLIENT' => ['client_field', 'NEW_ORDER_CLIENT_FIELD'],
    'STORE' => ['store', 'NEW_ORDER_STORE'],
    'STORE_OPTION' => ['store_option', 'NEW_ORDER_STORE_OPTION'],
    'OPTION' => ['option_set', 'NEW_ORDER_OPTION_SET'],
];

// Buyers a search brings at most.
const CLIENT_SEARCH_LIMIT = 200;

// To the ten-thousandth, as the client keeps money.
function calc_round(float $sum): float
{
    return round($sum, 4);
}

// A sum in a currency as the shop's base currency: division 0 multiplies it by the rate, 1 divides it by
// the rate; a currency without a rate (or none) leaves it as it is.
function calc_base_amount(PDO $db, float $sum, $currency): float
{
    static $rates = [];
    $id = (int)($currency ?? 0);
    if ($id <= 0) {
        return $sum;
    }
    if (!array_key_exists($id, $rates)) {
        $q = $db->prepare('SELECT multiplex, division FROM currency WHERE id = ?');
        $q->execute([$id]);
        $rates[$id] = $q->fetch(PDO::FETCH_ASSOC) ?: null;
    }
    $rate = $rates[$id];
    if ($rate === null || $rate['multiplex'] === null || $rate['division'] === null) {
        return $sum;
    }
    $m = (float)$rate['multiplex'];
    return match ((int)$rate['division']) {
        0 => calc_round($sum * $m),
        1 => $m != 0.0 ? calc_round($sum / $m) : $sum,
        default => $sum,
    };
}

function calc_number(array $row, string $column): float
{
    $v = $row[$column] ?? '';
    return is_numeric($v) ? (float)$v : 0.0;
}

// One order option step on the running total: 1 adds, 2 multiplies, 3 subtracts, 4 divides (by 0: skipped).
function calc_option_step(float $total, int $oper, float $sum): float
{
    return match ($oper) {
        1 => calc_round($total + $sum),
        2 => calc_round($total * $sum),
        3 => calc_round($total - $sum),
        4 => $sum != 0.0 ? calc_round($total / $sum) : $total,
        default => $total,
    };
}

// Computes the body's version: every line to be recalculated takes its goods' prices and, as its sale price,
// the goods' price with its goods options' sums (each option value's sum in the base currency); every order
// option its value's sum and steps; the total is the lines' sum run through the options' steps, first pass 1,
// then pass 2, each in the options' order. Rows are numbered anew from 1, the goods options following their
// line. Returns the answer's rows per element and the goods the shop does not have.
function order_calc_version(PDO $db, array $rows): array
{
    $head = $rows['version'][0];
    $goods = $db->prepare('SELECT pprice, pprice_curr_id, rprice, rprice_curr_id, price, price_curr_id, price2,
                                  price2_curr_id, price3, price3_curr_id, how FROM store WHERE id = ?');
    $optionValue = $db->prepare('SELECT skey, value_sum, sum_curr_id FROM store_option_value
                                 WHERE option_id = ? AND name = ? ORDER BY pos, id LIMIT 1');
    $orderValue = $db->prepare('SELECT skey, name, kind_key, modify_sum, sum_curr_id, oper_num, source_num
                                FROM order_option_value WHERE id = ? AND option_id = ?');
    $missing = [];

    // The goods options first: their sums go into their line's sale price.
    $optionSums = [];
    $storeOptions = [];
    foreach ($rows['store_option'] as $row) {
        $optionValue->execute([(int)($row['option_id'] ?? 0), (string)($row['name'] ?? '')]);
        $value = $optionValue->fetch(PDO::FETCH_ASSOC);
        $optionValue->closeCursor();
        if ($value !== false) {
            $row['skey'] = $value['skey'];
            $row['modify_sum'] = calc_base_amount($db, (float)($value['value_sum'] ?? 0), $value['sum_curr_id']);
        }
        $line = (string)($row['order_store_id'] ?? '');
        $optionSums[$line] = ($optionSums[$line] ?? 0.0) + calc_number($row, 'modify_sum');
        $storeOptions[] = $row;
    }

    $lines = [];
    $lineIds = [];
    $goodsSum = 0.0;
    foreach ($rows['store'] as $row) {
        $goods->execute([(int)($row['store_id'] ?? 0)]);
        $g = $goods->fetch(PDO::FETCH_ASSOC);
        $goods->closeCursor();
        if ($g === false) {
            $missing[] = ($row['name'] ?? '') !== '' ? $row['name'] : ($row['store_id'] ?? '?');
        } elseif ((int)($row['recalc'] ?? 1) === 1) {
            foreach (['pprice', 'rprice', 'price', 'price2', 'price3'] as $price) {
                $row[$price] = $g[$price] === null ? null
                    : calc_base_amount($db, (float)$g[$price], $g[$price . '_curr_id']);
            }
            $row['how'] = $g['how'];
            $row['out_price'] = calc_round((float)($row['price'] ?? 0) + ($optionSums[(string)($row['id'] ?? '')] ?? 0.0));
        }
        $lineIds[(string)($row['id'] ?? '')] = count($lines) + 1;
        $row['id'] = count($lines) + 1;
        $row['version_id'] = 1;
        $lines[] = $row;
        $goodsSum += calc_number($row, 'out_price') * calc_number($row, 'how_count');
    }
    // Goods options of lines the body does not have are dropped.
    $options = [];
    foreach ($storeOptions as $row) {
        $line = $lineIds[(string)($row['order_store_id'] ?? '')] ?? null;
        if ($line !== null) {
            $row['id'] = count($options) + 1;
            $row['version_id'] = 1;
            $row['order_store_id'] = $line;
            $options[] = $row;
        }
    }

    $sets = [];
    foreach ($rows['option_set'] as $row) {
        $value = (int)($row['value_id'] ?? 0);
        if ($value > 0) {
            $orderValue->execute([$value, (int)($row['option_id'] ?? 0)]);
            $v = $orderValue->fetch(PDO::FETCH_ASSOC);
            $orderValue->closeCursor();
            if ($v !== false) {
                foreach (['skey', 'name', 'kind_key', 'oper_num', 'source_num'] as $c) {
                    $row[$c] = $v[$c];
                }
                $row['modify_sum'] = calc_base_amount($db, (float)($v['modify_sum'] ?? 0), $v['sum_curr_id']);
            }
        }
        $sets[] = $row;
    }
    usort($sets, fn($a, $b) => [calc_number($a, 'option_pos'), calc_number($a, 'id')]
                               <=> [calc_number($b, 'option_pos'), calc_number($b, 'id')]);
    $total = calc_round($goodsSum);
    foreach ([1, 2] as $pass) {
        foreach ($sets as $row) {
            if ((int)($row['source_num'] ?? 0) === $pass) {
                $total = calc_option_step($total, (int)($row['oper_num'] ?? 0), calc_number($row, 'modify_sum'));
            }
        }
    }
    foreach ($sets as $n => &$row) {
        $row['id'] = $n + 1;
        $row['version_id'] = 1;
    }
    unset($row);

    $fields = [];
    foreach ($rows['client_field'] as $n => $row) {
        $row['id'] = $n + 1;
        $row['version_id'] = 1;
        $fields[] = $row;
    }
    $head['id'] = 1;
    $head['total_sum'] = $total;
    return ['tables' => ['VERSION' => [$head], 'CLIENT' => $fields, 'STORE' => $lines, 'STORE_OPTION' => $options,
                         'OPTION' => $sets],
            'missing' => $missing, 'total' => $total];
}

function order_version_calc(ShopRequest $r): never
{
    require_right($r, 'ORDER_VERSION_CALC');
    order_id_param($r->param('version_id'), 'version id');
    $rows = version_body_rows($r->xmlDocument());
    if (count($rows['version']) !== 1) {
        throw new ShopAnswer('PHP_ERROR', 'Refused: the body holds no version row');
    }
    // Nothing is stored: the computed version goes back to the editor.
    $result = order_calc_version(shop_db(), $rows);
    $answer = new DOMDocument('1.0', 'UTF-8');
    $root = $answer->appendChild($answer->createElement('ANSWER'));
    $e = $root->appendChild($answer->createElement('RESULT'));
    $e->setAttribute('value', count($result['missing']) === 0 ? 'OK' : 'INCOMPLETE');
    $e->setAttribute('message', count($result['missing']) === 0 ? ''
        : 'В магазине нет товаров, их цены не пересчитаны: ' . implode(', ', $result['missing']));
    foreach (CALC_ANSWER_TABLES as $element => [, $local]) {
        $t = $root->appendChild($answer->createElement($element));
        $t->setAttribute('Name', $local);
        $t->setAttribute('Command', 'DeleteBefore');
        if ($element !== 'VERSION') {
            $t->setAttribute('RowsCount', (string)count($result['tables'][$element]));
        }
        foreach ($result['tables'][$element] as $row) {
            $t->appendChild(row_element($answer, 'ROW', $row));
        }
    }
    answer_zip_result(xml_text($answer));
}

// The buyers whose login or a profile value holds the keyword (any case), with every value of their
// profiles, one row per buyer and field, the newest buyers first; paged by "start=".
function order_client_search(ShopRequest $r): never
{
    require_right($r, 'ORDER_CLIENT_SEARCH');
    $keyword = trim((string)$r->param('keyword', ''));
    if ($keyword === '') {
        throw new ShopAnswer('PHP_ERROR', 'A search needs a keyword');
    }
    $db = shop_db();
    $db->sqliteCreateFunction('calc_fold', fn($v) => $v === null ? null : mb_strtolower((string)$v, 'UTF-8'), 1,
                              PDO::SQLITE_DETERMINISTIC);
    $like = '%' . addcslashes(mb_strtolower($keyword, 'UTF-8'), '\\%_') . '%';
    $found = "SELECT c.id FROM client c WHERE calc_fold(c.login) LIKE :k ESCAPE '\\' OR EXISTS (
                  SELECT 1 FROM client_field_value v WHERE v.client_id = c.id AND calc_fold(v.content) LIKE :k ESCAPE '\\')
              ORDER BY c.id DESC LIMIT " . CLIENT_SEARCH_LIMIT;
    // Every field of the profile for each buyer: folders too, and fields the buyer has no value for.
    $select = "SELECT c.id AS client_id, f.id AS field_id,
                      (SELECT v.content FROM client_field_value v WHERE v.client_id = c.id AND v.field_id = f.id
                       ORDER BY v.id LIMIT 1) AS content
               FROM ($found) c CROSS JOIN client_field f ORDER BY c.id DESC, f.absindex, f.id";
    $count = $db->prepare("SELECT COUNT(*) FROM ($select)");
    $count->execute([':k' => $like]);
    $total = (int)$count->fetchColumn();
    $start = max(1, (int)$r->option('start', '1'));
    $page = $r->maxGetInstr > 0 ? $r->maxGetInstr : 3000;
    $q = $db->prepare("$select LIMIT :page OFFSET :skip");
    $q->bindValue(':k', $like);
    $q->bindValue(':page', $page, PDO::PARAM_INT);
    $q->bindValue(':skip', $start - 1, PDO::PARAM_INT);
    $q->execute();

    $doc = new DOMDocument('1.0', 'UTF-8');
    $table = $doc->appendChild($doc->createElement('ANSWER'))->appendChild($doc->createElement('TABLE'));
    $table->setAttribute('Name', 'SEARCH_CLIENT_FIELD');
    $table->setAttribute('RowsCount', (string)$total);
    if ($start === 1) {
        $table->setAttribute('Command', 'DeleteBefore');
    }
    foreach ($q->fetchAll(PDO::FETCH_ASSOC) as $row) {
        $table->appendChild(row_element($doc, 'ROW', $row));
    }
    answer_zip_result(xml_text($doc));
}
