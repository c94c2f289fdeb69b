<?php
// What a row upload writes into a table whose values the server keeps in a form of its own, or whose rows
// must still be there when they are changed: one filter per server table, given the values of each row
// (after its nulled columns) before they are written. A filter may refuse the row with a ShopAnswer, which
// takes back the whole request.
require_once __DIR__ . '/clients.php';

function row_filter(string $command, string $table, string $id, array $values): array
{
    return match ($table) {
        'client' => client_row_filter($command, $id, $values),
        'client_field_value' => client_value_row_filter($command, $id, $values),
        default => $values,
    };
}
