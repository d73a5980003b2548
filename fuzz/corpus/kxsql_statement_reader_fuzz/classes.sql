((with x as (select 1 from dual) select * from x));
ROLLBACK;
Commit Work;
  quit;
