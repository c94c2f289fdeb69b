<?php
// The shop's clients as the client manager changes them (sc_client_manager.php and the row upload
// UPDATE_CLIENT of sc_table.php).

// How much work a new password's digest costs (PHP's bcrypt cost).
const CLIENT_PASS_COST = 10;

// What the download sends in place of a password's digest, and what the client sends back for a password it
// did not change: the digest itself never leaves the server.
const CLIENT_PASS_KEPT = '[kept-on-server]';

function client_gone(string $id): never
{
    throw new ShopAnswer('PHP_ERROR', 'Client ' . $id . ' is no longer on the server (another user deleted it); '
        . 'nothing of this step was saved');
}

function client_exists(string $id): bool
{
    $q = shop_db()->prepare('SELECT COUNT(*) FROM client WHERE id = ?');
    $q->execute([$id]);
    return (int)$q->fetchColumn() > 0;
}

// A client's row: it must still be there. The client sends back the marker it was given as the password (or,
// from a working copy of an older download, the digest); any other text is a new password, of which only the
// digest is kept. An empty one removes the password.
function client_row_filter(string $command, string $id, array $values): array
{
    $q = shop_db()->prepare('SELECT pass FROM client WHERE id = ?');
    $q->execute([$id]);
    $row = $q->fetch(PDO::FETCH_ASSOC);
    $q->closeCursor();
    if ($row === false) {
        client_gone($id);
    }
    if (array_key_exists('pass', $values)) {
        $pass = $values['pass'];
        if ($pass === null || $pass === '') {
            $values['pass'] = null;
        } elseif ($pass === CLIENT_PASS_KEPT) {
            unset($values['pass']);
        } elseif ($pass !== (string)$row['pass']) {
            $values['pass'] = password_hash($pass, PASSWORD_BCRYPT, ['cost' => CLIENT_PASS_COST]);
        }
    }
    return $values;
}

// A value row: a changed one must still be there, and every one belongs to a client that is.
function client_value_row_filter(string $command, string $id, array $values): array
{
    if ($command === 'Update') {
        $q = shop_db()->prepare('SELECT client_id FROM client_field_value WHERE id = ?');
        $q->execute([$id]);
        $owner = $q->fetchColumn();
        $q->closeCursor();
        if ($owner === false) {
            throw new ShopAnswer('PHP_ERROR', 'A profile value ' . $id . ' is no longer on the server (another user '
                . 'deleted its client); nothing of this step was saved');
        }
        $client = (string)($values['client_id'] ?? $owner);
    } else {
        $client = (string)($values['client_id'] ?? '');
    }
    if (!preg_match('/^\d+$/', $client) || !client_exists($client)) {
        client_gone($client);
    }
    return $values;
}
