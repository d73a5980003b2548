-- kxsql: --autocommit -s @DB@
-- With --autocommit every statement is committed at once, so ROLLBACK
-- finds nothing to undo (connected through a connect string).
create table ledger (id number(3));
insert into ledger values (1);
update ledger set id = 2;
rollback;
select id from ledger;
